/*
 * Turns the shared help source into the lines of one edition and traces errors in those lines back
 * to the source. ExpandHelpSource walks the source once, drops the other edition's lines, puts in
 * the odds rows and tags each output line with its source line. AtSourceLine reads those tags, so
 * it needs the same vector, unchanged, that the expansion filled.
 */
#include "help/HelpSource.h"

// A final newline adds no empty line: "a\n\nb\n" gives "a", "" and "b", and empty text gives no
// lines.
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.emplace_back(text.substr(0, end));
    // npos + 1 wraps to 0, so without this stop the last line would repeat forever.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

bool ExpandHelpSource(std::string_view edition, std::string_view sourceName, std::string_view sourceText,
                      const std::vector<std::string>& odds, std::vector<HelpSourceLine>& out, ReadError& error) {
  const std::vector<std::string> source = SplitLines(sourceText);
  int ifLine = 0;  // line of the open @if, 0 when none
  bool keep = true;
  int oddsCount = 0;
  for (std::size_t i = 0; i < source.size(); ++i) {
    const std::string& line = source[i];
    const int number = static_cast<int>(i) + 1;
    const auto fail = [&](const std::string& what) {
      error = ReadError{std::string(sourceName), number, what};
      return false;
    };
    if (line.rfind('@', 0) != 0) {
      if (keep) out.push_back({line, number});
    } else if (line == "@if 32" || line == "@if 16") {
      if (ifLine) return fail("'@if' inside the '@if' of line " + std::to_string(ifLine));
      ifLine = number;
      keep = line.substr(4) == edition;
    } else if (line == "@endif") {
      if (!ifLine) return fail("'@endif' without '@if'");
      ifLine = 0;
      keep = true;
    } else if (line == "@odds") {
      // An '@odds' in a dropped block is not counted, so each edition may place its own.
      if (!keep) continue;
      ++oddsCount;
      for (const std::string& row : odds) out.push_back({row.empty() ? row : "    " + row, 0});
    } else {
      return fail("unknown line '" + line + "' (expected @if 32, @if 16, @endif or @odds)");
    }
  }
  if (ifLine) {
    error = ReadError{std::string(sourceName), ifLine, "'@if' without '@endif'"};
    return false;
  }
  if (oddsCount != 1) {
    error = ReadError{std::string(sourceName), 0,
                      "the " + std::string(edition) + "-bit file needs exactly one '@odds' line, found " +
                          std::to_string(oddsCount)};
    return false;
  }
  return true;
}

ReadError AtSourceLine(const ReadError& outputError, std::string_view sourceName,
                       const std::vector<HelpSourceLine>& lines) {
  if (outputError.line < 1 || static_cast<std::size_t>(outputError.line) > lines.size()) return outputError;
  // Element n - 1 made output line n, as the caller writes one line per element.
  const int source = lines[static_cast<std::size_t>(outputError.line) - 1].sourceLine;
  const std::string what = "(" + outputError.Message() + ")";
  if (source == 0) return ReadError{"the odds tables", 0, what};
  return ReadError{std::string(sourceName), source, what};
}
