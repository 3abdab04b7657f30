#include "TalCServerIconDB.h"

#include <QSqlQuery>

// The background update is wired in here once the update worker exists.
void TalCServerIconDB::checkNewDbUpdate()
{
}

void TalCServerIconDB::checkDefaultIconUpdate()
{
}

void TalCServerIconDB::replaceOnlineDb()
{
}

void TalCServerIconDB::removeSvgFiles()
{
}

void TalCServerIconDB::deleteUpdatIconDb()
{
}

void TalCServerIconDB::downloadDbFinished()
{
    emit downloadNewDbFinished();
}

void TalCServerIconDB::getOnlineDbVersionSlot(int dbVersion, int dbStyleVersion)
{
    Q_UNUSED(dbVersion)
    Q_UNUSED(dbStyleVersion)
}

TalCServerIconDB::~TalCServerIconDB()
{
    delete m_query;
    m_db.close();
}
