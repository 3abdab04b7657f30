// SPDX-License-Identifier: MIT
#include "IconLibLog.h"

Q_LOGGING_CATEGORY(lcIconLib, "iconlib")
