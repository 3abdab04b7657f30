// SPDX-License-Identifier: MIT
#pragma once

#include "UpdateIconDb.h"

// Opens the worker's feed walk and its test-only limits to the tests.
class UpdateIconDbProbe : public UpdateIconDb
{
public:
    using UpdateIconDb::parseOnlineDbInfo;
    using UpdateIconDb::setDownloadLimit;
    using UpdateIconDb::setFeedTimeout;
    using UpdateIconDb::UpdateIconDb;
};
