#pragma once

#include "UpdateIconDb.h"

// Opens the worker's feed steps and its wait flag to the tests.
class UpdateIconDbProbe : public UpdateIconDb
{
public:
    using UpdateIconDb::UpdateIconDb;
    using UpdateIconDb::checkUpdate;
    using UpdateIconDb::fetchOnlineDbInfo;
    using UpdateIconDb::isDownloadWaiting;
    using UpdateIconDb::parseOnlineDbInfo;
    using UpdateIconDb::setFeedTimeout;
};
