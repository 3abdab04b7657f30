#include "TalCServerIconDB.h"

#include "CachedPicture.h"
#include "CacheNames.h"
#include "DomAttributeWalk.h"
#include "IconDbNames.h"
#include "IconPainter.h"
#include "IconRecolouring.h"
#include "NativePath.h"

#include <QDomElement>
#include <QFile>

namespace {
const QLatin1String kDefaultIconName = IconDbNames::kDefaultIconName;
const char *const kDefaultPicture = CacheNames::kDefaultPicture;
}

bool TalCServerIconDB::getIconPngPath(QString model, int width, int height, QString iconDir, QString fileName)
{
    const QString target = nativePathJoin(iconDir, fileName);
    if (CachedPicture::isUsable(target))
        return true;
    const IconRecord record = queryIcon(model);
    // Nothing could be looked up (no database, a failed statement): a picture drawn now would be
    // blank and served for ever, even once the setup is repaired.
    if (!record.lookedUp)
        return false;

    const auto draw = [&](const QString &path) {
        const QDomDocument document = IconRecolouring::recoloured(
                record.image, m_iconStyle == IconStyle::Light ? IconStyle::Light : IconStyle::Dark);
        return IconPainter::paintToFile(document, width, height, path);
    };

    if (record.iconName == QLatin1String(kDefaultIconName) && !m_downloadRequested) {
        checkDefaultIconUpdate();
        const QString defaultPicture = nativePathJoin(iconDir, QLatin1String(kDefaultPicture));
        if (!CachedPicture::isUsable(defaultPicture))
            draw(defaultPicture);
        return false;
    }
    return draw(target);
}

// The walk is a class of its own so that it can be tested without an instance.
void TalCServerIconDB::setAttributeRecursive(QDomElement &element, QString tag, QString attribute, QString value)
{
    DomAttributeWalk::setAttributeRecursive(element, tag, attribute, value);
}
