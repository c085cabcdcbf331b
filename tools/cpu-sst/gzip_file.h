// Whole-file reading of gzip-compressed (or plain) files.
#pragma once

#include <string>

// The decompressed contents; throws std::runtime_error when the file cannot be read.
std::string gzip_read_file(const std::string& path);
