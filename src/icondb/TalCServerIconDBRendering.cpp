// SPDX-License-Identifier: MIT
#include "TalCServerIconDB.h"

#include "CacheNames.h"
#include "CachedPicture.h"
#include "DomAttributeWalk.h"
#include "IconDbNames.h"
#include "NativePath.h"

#include <QDomElement>
#include <QFile>

namespace {
const QLatin1String kDefaultIconName = IconDbNames::kDefaultIconName;
const char *const kDefaultPicture = CacheNames::kDefaultPicture;
}

bool TalCServerIconDB::getIconPngPath(QString model, int width, int height, QString iconDir, QString fileName)
{
    return planIconPng(model, width, height, iconDir, fileName).run();
}

PictureJob TalCServerIconDB::planIconPng(const QString &model, int width, int height, const QString &iconDir,
                                         const QString &fileName)
{
    const QString target = nativePathJoin(iconDir, fileName);
    if (CachedPicture::isUsable(target))
        return PictureJob::answered(true);
    const IconRecord record = queryIcon(model);
    // Nothing could be looked up (no database, a failed statement): a picture drawn now would be
    // blank and served for ever, even once the setup is repaired.
    if (!record.lookedUp)
        return PictureJob::answered(false);
    const IconStyle style = m_iconStyle == IconStyle::Light ? IconStyle::Light : IconStyle::Dark;

    if (record.iconName == kDefaultIconName && !m_downloadRequested) {
        checkDefaultIconUpdate();
        const QString defaultPicture = nativePathJoin(iconDir, QLatin1String(kDefaultPicture));
        if (CachedPicture::isUsable(defaultPicture))
            return PictureJob::answered(false);
        return PictureJob::draw(defaultPicture, record.image, style, width, height, false);
    }
    return PictureJob::draw(target, record.image, style, width, height, true);
}

// The walk is a class of its own so that it can be tested without an instance.
void TalCServerIconDB::setAttributeRecursive(QDomElement &element, QString tag, QString attribute, QString value)
{
    DomAttributeWalk::setAttributeRecursive(element, tag, attribute, value);
}
