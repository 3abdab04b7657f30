#include "TalCServerIconDB.h"

#include "DomAttributeWalk.h"
#include "IconPainter.h"
#include "IconStyle.h"
#include "NativePath.h"
#include "SvgInputLimits.h"

#include <QDomDocument>
#include <QDomElement>
#include <QFile>

namespace {
const char *const kDefaultIconName = "ic_nas_0b_t1";
const char *const kDefaultPicture = "default_nas.png";
}

bool TalCServerIconDB::getIconPngPath(QString model, int width, int height, QString iconDir, QString fileName)
{
    const QString target = nativePathJoin(iconDir, fileName);
    if (QFile::exists(target))
        return true;
    const IconRecord record = queryIcon(model);

    const auto draw = [&](const QString &path) {
        QDomDocument document;
        document.setContent(SvgInputLimits::parseable(record.image), false);
        QDomElement root = document.documentElement();
        const QString colour = m_iconStyle == Light ? QStringLiteral("white") : QStringLiteral("black");
        setAttributeRecursive(root, QStringLiteral("path"), QStringLiteral("fill"), colour);
        return IconPainter::paintToFile(document, width, height, path);
    };

    if (record.iconName == QLatin1String(kDefaultIconName) && !m_downloadRequested) {
        checkDefaultIconUpdate();
        const QString defaultPicture = nativePathJoin(iconDir, QLatin1String(kDefaultPicture));
        if (!QFile::exists(defaultPicture))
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
