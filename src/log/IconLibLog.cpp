// SPDX-License-Identifier: MIT
#include "IconLibLog.h"

// Warnings and above by default: a host's log shows what it must fix, not the library's trace.
Q_LOGGING_CATEGORY(lcIconLib, "iconlib", QtWarningMsg)
