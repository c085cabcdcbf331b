// Long work off the user-interface thread: the work runs on a worker thread while this
// thread keeps dispatching its messages (the timer keeps ticking, windows repaint), with
// the given window and every window that owns it disabled, as under a modal panel.
#pragma once

#include <windows.h>

#include <functional>

// True once the work has ended. False when the wait was given up because WM_QUIT arrived
// (it is posted again, so the outer loop ends too): the work then finishes on its own, so
// it must own everything it touches. An exception from the work ends it quietly: report
// errors through what the work owns. Throws when the worker cannot be started.
bool runWhileDispatching(HWND owner, std::function<void()> work);
