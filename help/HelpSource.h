#pragma once
// The shared source of the two help files: a help file in our format
// (platform/helpengine/HelpFile.h) with three more kinds of line, each
// starting in the first column:
//   @if 32 / @if 16 ... @endif   lines kept only for that edition (not nested)
//   @odds                        replaced by the odds tables, preformatted
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/ReadError.h"

struct HelpSourceLine {
  std::string text;
  int sourceLine = 0;  // 0 for a line of the odds tables
};

// One edition's lines ("32" or "16"). False, with `error` set, when the
// source is malformed or the edition does not get exactly one '@odds'.
bool ExpandHelpSource(std::string_view edition, std::string_view sourceName, std::string_view sourceText,
                      const std::vector<std::string>& odds, std::vector<HelpSourceLine>& out, ReadError& error);

// An error the help-file reader found in the expanded lines, told at the
// source line that gave it (or in the odds tables).
ReadError AtSourceLine(const ReadError& outputError, std::string_view sourceName,
                       const std::vector<HelpSourceLine>& lines);

std::vector<std::string> SplitLines(std::string_view text);
