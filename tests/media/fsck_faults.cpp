/*
 * Reduces fsck.fat's output to its faults by dropping blank lines and a fixed set of harmless
 * ones; whatever is not recognised counts as a fault.
 */
#include "tests/media/fsck_faults.h"

namespace mediatest {

std::string fsckFaults(const std::string& output)
{
    std::string faults;
    size_t begin = 0;
    while (begin < output.size()) {
        size_t end = output.find('\n', begin);
        std::string line = output.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        // A last line without a newline still counts; begin then reaches the size and ends the
        // loop.
        begin = end == std::string::npos ? output.size() : end + 1;
        if (line.empty() || line.rfind("fsck.fat ", 0) == 0 || line == "Label '' stored in boot sector is not valid." ||
            line == "  Auto-removing label from boot sector." || line == "Leaving filesystem unchanged." ||
            line.find(" clusters") != std::string::npos)
            continue;
        faults += line + "\n";
    }
    return faults;
}

}  // namespace mediatest
