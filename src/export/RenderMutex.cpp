// SPDX-License-Identifier: MIT
#include "RenderMutex.h"

std::mutex g_iconMutex;
