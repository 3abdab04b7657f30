// SPDX-License-Identifier: MIT
#pragma once

#include <QLoggingCategory>

// The library's own logging category, "iconlib": hosts silence it with
// QT_LOGGING_RULES="iconlib.debug=false" (or "iconlib=false" for warnings too).
Q_DECLARE_LOGGING_CATEGORY(lcIconLib)
