// A self-test check's failure as text, for tests.
#pragma once

#include "selftest/self_test_failure.h"

#include <functional>
#include <string>

// The failure's message, or "" when the check passes.
inline std::string checkFailure(const std::function<void()>& check)
{
    try {
        check();
    } catch (const SelfTestFailure& error) {
        return error.what();
    }
    return "";
}
