// libFuzzer target: the help generator's source reader (@if / @endif /
// @odds) on arbitrary bytes, and the help-file reader on what it expands to.
// The first byte picks the edition.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "help/HelpSource.h"
#include "platform/helpengine/HelpFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view edition = data[0] & 1 ? "32" : "16";
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  static const std::vector<std::string> odds = {"Dice  2      3", "   1  90.0%  80.0%", ""};
  const std::vector<std::string> source = SplitLines(text);

  std::vector<HelpSourceLine> lines;
  ReadError error;
  if (!ExpandHelpSource(edition, "fuzz.hlp.in", text, odds, lines, error)) {
    // A refusal names the source and a line of it (0: the file as a whole).
    if (error.source != "fuzz.hlp.in" || error.what.empty() || error.line < 0 ||
        static_cast<std::size_t>(error.line) > source.size())
      std::abort();
    return 0;
  }
  // Kept lines are source lines, in order, never a directive; the odds come once.
  int last = 0;
  std::size_t oddsRows = 0;
  std::string output;
  for (const HelpSourceLine& line : lines) {
    if (line.sourceLine == 0) {
      ++oddsRows;
    } else {
      if (line.sourceLine <= last || static_cast<std::size_t>(line.sourceLine) > source.size() ||
          line.text != source[static_cast<std::size_t>(line.sourceLine) - 1] || line.text.rfind('@', 0) == 0)
        std::abort();
      last = line.sourceLine;
    }
    output += line.text + "\n";
  }
  if (oddsRows != odds.size()) std::abort();

  // The generator's second step: an error in the expansion is told at a source line.
  HelpFile parsed;
  if (!ParseHelpFile(output, "fuzz.hlp", parsed, error)) {
    const ReadError at = AtSourceLine(error, "fuzz.hlp.in", lines);
    if (at.what.empty() || (at.source == "fuzz.hlp.in" && static_cast<std::size_t>(at.line) > source.size()))
      std::abort();
  }
  return 0;
}
