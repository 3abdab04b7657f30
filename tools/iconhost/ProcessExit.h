// SPDX-License-Identifier: MIT
#pragma once

// How iconhost's process ends once its work is done.
//
// Under Wine a process that ends the normal way can hang for ever: ExitProcess first ends every other
// thread, then runs the DLLs' clean-up, where Qt unregisters its event dispatcher's window class. A
// thread that was ended while it held the lock of Wine's window code leaves that lock held, and the
// exiting thread then waits for it in NtUserUnregisterClass, the only thread left. Under Wine
// iconhost therefore flushes its output and ends its process at once, without the DLLs' clean-up (the
// library's teardown, UninitialIconLibDll, has run before); on Windows it ends the normal way.
namespace ProcessExit {

// Returns exitCode for main() to return, or, under Wine, ends the process with it.
int finish(int exitCode);

}
