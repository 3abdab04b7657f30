// SPDX-License-Identifier: MIT
#include "TalCServerIconDB.h"

#include "CachedPicture.h"
#include "DomAttributeWalk.h"
#include "IconCacheName.h"
#include "IconDbNames.h"
#include "NativePath.h"
#include "PictureKey.h"

#include <QDomElement>

namespace {
const QLatin1String kDefaultIconName = IconDbNames::kDefaultIconName;
}

bool TalCServerIconDB::getIconPngPath(QString model, int width, int height, QString iconDir, QString fileName)
{
    return planIconPng(model, width, height, iconDir, fileName, false).run();
}

PictureJob TalCServerIconDB::planIconPng(const QString &model, int width, int height, const QString &iconDir,
                                         const QString &fileName, bool lookedFor)
{
    const QString target = nativePathJoin(iconDir, fileName);
    if (!lookedFor && CachedPicture::isUsable(target))
        return PictureJob::answered(true);
    const IconRecord record = queryIcon(model);
    // Nothing could be looked up (no database, a failed statement): a picture drawn now would be
    // blank and served for ever, even once the setup is repaired.
    if (!record.lookedUp)
        return PictureJob::answered(false);
    if (record.iconName != kDefaultIconName)
        return PictureJob::draw(target, record.image, drawnStyle(), width, height, true);

    // A model without an icon of its own gets the default picture in every download state, never a
    // copy of it under its own name: that copy would stay once a database that knows the model is in
    // use. The update step may take another database into use: the request is then answered from it,
    // in its folder (the caller reads the folder again after planning).
    const QString folderBefore = pictureFolder().path();
    checkDefaultIconUpdate();
    if (pictureFolder().path() != folderBefore)
        return planIconPng(model, width, height, pictureFolder().path(), fileName, false);
    return defaultPictureJob(record.image, width, height, iconDir);
}

PictureJob TalCServerIconDB::planDefaultPng(int width, int height, const QString &iconDir)
{
    const IconRecord record = m_db.isOpen() ? queryDefaultIcon() : IconRecord();
    if (!record.lookedUp)
        return PictureJob::answered(false);
    return defaultPictureJob(record.image, width, height, iconDir);
}

PictureJob TalCServerIconDB::defaultPictureJob(const QByteArray &image, int width, int height,
                                               const QString &iconDir) const
{
    const QString defaultPicture = nativePathJoin(iconDir, IconCacheName::defaultFileName(width, height));
    if (CachedPicture::isUsable(defaultPicture))
        return PictureJob::answered(false);
    return PictureJob::draw(defaultPicture, image, drawnStyle(), width, height, false);
}

void TalCServerIconDB::useCacheFolder(const QString &cacheFolder)
{
    m_cacheFolder = cacheFolder;
    publishPictureFolder();
}

// A style the host passes that is neither light nor dark draws like dark.
IconStyle TalCServerIconDB::drawnStyle() const
{
    return m_iconStyle == IconStyle::Light ? IconStyle::Light : IconStyle::Dark;
}

PictureKey TalCServerIconDB::pictureKey()
{
    PictureKey key;
    key.style = drawnStyle();
    if (!m_db.isOpen())
        return key;
    key.dbFile = m_db.databaseName();
    key.dbVersion = queryDbVersion();
    key.styleVersion = queryStyleVersion();
    bool executed = false;
    key.styleColour = styleColourRow(&executed);
    return key;
}

// Called where the database in use may have changed; nothing changes while no cache folder is set.
void TalCServerIconDB::publishPictureFolder()
{
    if (!m_cacheFolder.isEmpty())
        m_pictureFolder.use(m_cacheFolder, pictureKey());
}

// The walk is a class of its own so that it can be tested without an instance.
void TalCServerIconDB::setAttributeRecursive(QDomElement &element, QString tag, QString attribute, QString value)
{
    DomAttributeWalk::setAttributeRecursive(element, tag, attribute, value);
}
