#pragma once
// What a reader of one of our text formats says when it refuses a file:
// where, and what is wrong.
#include <string>

struct ReadError {
  std::string source;  // the file's name, as messages show it
  int line = 0;        // 1-based; 0 when the file as a whole is meant
  std::string what;

  // "<source>:<line>: <what>", or "<source>: <what>" for the whole file.
  std::string Message() const {
    return line > 0 ? source + ":" + std::to_string(line) + ": " + what : source + ": " + what;
  }
};
