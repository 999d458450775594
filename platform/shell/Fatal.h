#pragma once
// How the program ends at once on a fault it cannot live through (a lost
// display, no memory, too few file descriptors): one line on standard error
// and exit status 1. Safe from any thread: write() and _exit(), so nothing
// half torn down runs.
#include <cstddef>
#include <string>

// Says "PROGRAM: LINE" and ends.
[[noreturn]] void EndWithLine(const std::string& program, const std::string& line);
// Says text made beforehand, for where making it now could fail, and ends.
[[noreturn]] void EndWithText(const char* text, std::size_t length);
