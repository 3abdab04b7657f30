// SPDX-License-Identifier: MIT
#include "FeedAddress.h"

#include "UpdateHostSettings.h"

namespace {
constexpr int kAlternativeHostType = 1;
constexpr int kFeedPort = 443;
}

// The result is complete on either path: a given URL is kept unchanged, without a check of its
// form.
FeedAddress FeedAddress::choose(const QString &updateUrl, int updateHostType)
{
    FeedAddress address;
    if (!updateUrl.isEmpty()) {
        address.url = updateUrl;
        address.isHttps = updateUrl.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
        return address;
    }
    const QString host =
            QString::fromUtf8(updateHostType == kAlternativeHostType ? kAlternativeUpdateHost : kPrimaryUpdateHost);
    address.url = QStringLiteral("https://") + host + QLatin1Char(':') + QString::number(kFeedPort)
            + QStringLiteral("/SoftwareReleaseS.xml");
    // Set directly because the address built above has a fixed https scheme.
    address.isHttps = true;
    return address;
}
