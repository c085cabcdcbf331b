// A self-test check that failed: its text is the whole failure message, the first line
// of failure.txt.
#pragma once

#include <stdexcept>

class SelfTestFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
