// SPDX-License-Identifier: MIT
#include "DatabaseAddress.h"

#include <QUrl>

namespace {
// Accepts an https address, or one in the feed's own scheme, and words the reason for refusing any
// other.
const QLatin1String kHttps("https");
const QLatin1String kHttp("http");
}

QString DatabaseAddress::problem(const QString &url, const QString &feedScheme)
{
    const QUrl address(url, QUrl::TolerantMode);
    const QString scheme = address.scheme();
    // QUrl gives schemes in lower case, so feedScheme must be lower case to match.
    const bool ownScheme = scheme == feedScheme && feedScheme != kHttps;
    if (scheme != kHttps && !ownScheme)
        return QStringLiteral("a feed fetched over %1 may name only https addresses%2")
                .arg(feedScheme, feedScheme == kHttps ? QString() : QStringLiteral(" or its own scheme"));
    if ((scheme == kHttps || scheme == kHttp) && address.host().isEmpty())
        return QStringLiteral("an %1 address needs a host").arg(scheme);
    return QString();
}
