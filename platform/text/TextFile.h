#pragma once
// Reading one of our text files whole, safely: only a regular file is read
// (a FIFO, a device or a directory in its place is refused without waiting
// on it), and never more than the format allows.
#include <cstddef>
#include <string>

// Fills `out` with the file's bytes, or with at most `maxBytes` + 1 of them
// for a file that is larger (the reader then refuses it by its size). False,
// with `problem` saying why ("it is not a regular file", "No such file or
// directory"), when the file cannot be read.
bool ReadTextFile(const std::string& path, std::size_t maxBytes, std::string& out, std::string& problem);
