#pragma once

#include "UpdateIconDb.h"

// Opens the worker's feed walk and its test-only limits to the tests.
class UpdateIconDbProbe : public UpdateIconDb
{
public:
    using UpdateIconDb::UpdateIconDb;
    using UpdateIconDb::parseOnlineDbInfo;
    using UpdateIconDb::setFeedTimeout;
    using UpdateIconDb::setDownloadLimit;
};
