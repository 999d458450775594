/*
 * Ends the process after one raw write to standard error; EndWithLine builds the text, EndWithText
 * sends it.
 */
#include "platform/shell/Fatal.h"

#include <unistd.h>

void EndWithText(const char* text, std::size_t length) {
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, text, length);
  ::_exit(1);
}

void EndWithLine(const std::string& program, const std::string& line) {
  const std::string text = program + ": " + line + "\n";
  EndWithText(text.data(), text.size());
}
