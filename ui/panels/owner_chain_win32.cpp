/*
 * Disables a window and its owners for the length of a scope, then undoes it in reverse order,
 * even when the code run in between throws.
 */
#include "ui/panels/owner_chain_win32.h"

#include <exception>

DisabledOwnerChain::DisabledOwnerChain(HWND owner)
{
    for (HWND window = owner; window != nullptr; window = GetWindow(window, GW_OWNER)) {
        // Only windows enabled now are recorded, so one that an outer panel has already disabled
        // stays disabled after restore.
        if (IsWindowEnabled(window)) {
            EnableWindow(window, FALSE);
            disabled_.push_back(window);
        }
    }
}

DisabledOwnerChain::~DisabledOwnerChain()
{
    restore();
}

void DisabledOwnerChain::restore()
{
    for (auto window = disabled_.rbegin(); window != disabled_.rend(); ++window) {
        if (IsWindow(*window))
            EnableWindow(*window, TRUE);
    }
    // Emptying the list makes the destructor's later call do nothing.
    disabled_.clear();
}

void runOverDisabledOwners(HWND owner, const std::function<void()>& show)
{
    HWND previousFocus = GetFocus();
    std::exception_ptr failure;
    {
        DisabledOwnerChain disabled(owner);
        try {
            show();
        } catch (...) {
            // Held back so that the owners are enabled and the focus returned before the caller
            // sees the exception.
            failure = std::current_exception();
        }
    }
    if (owner != nullptr && IsWindow(owner))
        SetForegroundWindow(owner);
    if (previousFocus != nullptr && IsWindow(previousFocus) && IsWindowEnabled(previousFocus))
        SetFocus(previousFocus);
    if (failure)
        std::rethrow_exception(failure);
}
