// SPDX-License-Identifier: MIT
#pragma once

#include <QLoggingCategory>

// The library's own logging category, "iconlib": warnings and above are on by default; hosts show
// the debug trace with QT_LOGGING_RULES="iconlib.debug=true" and silence the warnings too with
// "iconlib=false".
Q_DECLARE_LOGGING_CATEGORY(lcIconLib)
