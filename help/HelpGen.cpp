// vondrel_helpgen: makes one edition's help file from the shared source.
// Usage: vondrel_helpgen EDITION SOURCE ODDS OUTPUT
//
// The source is a help file in our format with three extra kinds of line,
// each starting in the first column:
//   @if 32 / @if 16 ... @endif   lines kept only for that edition (not nested)
//   @odds                        replaced by the odds tables, preformatted
// The result is read back with the help-file reader before it is written, so
// a broken help file stops the build with the source line to look at.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/HelpFile.h"

namespace {

struct OutputLine {
  std::string text;
  int sourceLine;  // 0 for a line of the odds tables
};

bool ReadFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  out = buffer.str();
  return !in.bad();
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool Expand(const std::string& edition, const std::string& sourceName, const std::vector<std::string>& source,
            const std::vector<std::string>& odds, std::vector<OutputLine>& out, std::string& error) {
  int ifLine = 0;  // line of the open @if, 0 when none
  bool keep = true;
  int oddsCount = 0;
  for (std::size_t i = 0; i < source.size(); ++i) {
    const std::string& line = source[i];
    const int number = static_cast<int>(i) + 1;
    const auto fail = [&](const std::string& what) {
      error = sourceName + ":" + std::to_string(number) + ": " + what;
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
      if (!keep) continue;
      ++oddsCount;
      for (const std::string& row : odds) out.push_back({row.empty() ? row : "    " + row, 0});
    } else {
      return fail("unknown line '" + line + "' (expected @if 32, @if 16, @endif or @odds)");
    }
  }
  if (ifLine) {
    error = sourceName + ":" + std::to_string(ifLine) + ": '@if' without '@endif'";
    return false;
  }
  if (oddsCount != 1) {
    error = sourceName + ": the " + edition + "-bit file needs exactly one '@odds' line, found " +
            std::to_string(oddsCount);
    return false;
  }
  return true;
}

// Turns "<output>:<n>: what" into the source line that gave output line n.
std::string ToSourceError(const std::string& error, const std::string& outputName, const std::string& sourceName,
                          const std::vector<OutputLine>& lines) {
  const std::string prefix = outputName + ":";
  if (error.rfind(prefix, 0) != 0) return error;
  std::size_t end = prefix.size();
  int n = 0;
  while (end < error.size() && error[end] >= '0' && error[end] <= '9' && n < 100000000) n = n * 10 + (error[end++] - '0');
  if (n < 1 || static_cast<std::size_t>(n) > lines.size()) return error;
  const int source = lines[static_cast<std::size_t>(n) - 1].sourceLine;
  const std::string where = source ? sourceName + ":" + std::to_string(source) : std::string("the odds tables");
  return where + " (" + error.substr(0, end) + ")" + error.substr(end);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 || (std::string(argv[1]) != "32" && std::string(argv[1]) != "16")) {
    std::cerr << "usage: vondrel_helpgen 32|16 SOURCE ODDS OUTPUT\n";
    return 2;
  }
  const std::string edition = argv[1], sourcePath = argv[2], oddsPath = argv[3], outputPath = argv[4];
  std::string sourceText, oddsText;
  if (!ReadFile(sourcePath, sourceText)) {
    std::perror(("vondrel_helpgen: " + sourcePath).c_str());
    return 1;
  }
  if (!ReadFile(oddsPath, oddsText)) {
    std::perror(("vondrel_helpgen: " + oddsPath).c_str());
    return 1;
  }
  const std::vector<std::string> odds = SplitLines(oddsText);
  if (odds.empty()) {
    std::cerr << "vondrel_helpgen: " << oddsPath << " holds no odds tables\n";
    return 1;
  }

  const std::string sourceName = sourcePath.substr(sourcePath.find_last_of('/') + 1);
  const std::string outputName = outputPath.substr(outputPath.find_last_of('/') + 1);
  std::vector<OutputLine> lines;
  std::string error;
  if (!Expand(edition, sourceName, SplitLines(sourceText), odds, lines, error)) {
    std::cerr << "vondrel_helpgen: " << error << "\n";
    return 1;
  }
  std::string output;
  for (const OutputLine& line : lines) output += line.text + "\n";

  HelpFile parsed;
  if (!ParseHelpFile(output, outputName, parsed, error)) {
    std::cerr << "vondrel_helpgen: " << ToSourceError(error, outputName, sourceName, lines) << "\n";
    return 1;
  }

  const std::string temporary = outputPath + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << output;
    if (!out.flush()) {
      std::perror(("vondrel_helpgen: " + temporary).c_str());
      return 1;
    }
  }
  if (std::rename(temporary.c_str(), outputPath.c_str()) != 0) {
    std::perror(("vondrel_helpgen: " + outputPath).c_str());
    return 1;
  }
  return 0;
}
