// SPDX-License-Identifier: MIT
#include "CInterfaceBarrier.h"

#include "IconLibLog.h"

#include <exception>
#include <new>

void CInterfaceBarrier::warnFailed(const char *function, const char *outcome) noexcept
{
    try {
        const char *reason = "unknown error";
        try {
            throw;
        } catch (const std::bad_alloc &) {
            reason = "out of memory";
        } catch (const std::exception &error) {
            reason = error.what();
        } catch (...) {
        }
        qCWarning(lcIconLib).nospace().noquote() << function << " failed (" << reason << "): " << outcome;
    } catch (...) {
        // Not even the warning could be written; the host still gets its answer.
    }
}
