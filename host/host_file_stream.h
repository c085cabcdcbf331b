// Stream bookkeeping shared by the platform files of host_file: C streams need a
// positioning call between a read and a following write (and the reverse).
#pragma once

#include <cstdio>

struct HostFile {
    FILE* stream = nullptr;
    bool writable = false;
    enum class LastOp { None, Read, Write } last_op = LastOp::None;
};
