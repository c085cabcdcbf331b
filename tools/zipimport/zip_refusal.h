// Why the ZIP import program gives up on an archive.
#pragma once

#include <stdexcept>

namespace zipimport {

// The archive itself is refused: damaged, unsupported or unsafe (exit code 2).
class ZipRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace zipimport
