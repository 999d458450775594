// vondrel_helpgen: makes one edition's help file from the shared source
// (help/HelpSource.h).
// Usage: vondrel_helpgen EDITION SOURCE ODDS OUTPUT
//
// The result is read back with the help-file reader before it is written, so
// a broken help file stops the build with the source line to look at.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "help/HelpSource.h"
#include "platform/helpengine/HelpFile.h"

namespace {

bool ReadFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  out = buffer.str();
  return !in.bad();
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
  std::vector<HelpSourceLine> lines;
  ReadError error;
  if (!ExpandHelpSource(edition, sourceName, sourceText, odds, lines, error)) {
    std::cerr << "vondrel_helpgen: " << error.Message() << "\n";
    return 1;
  }
  std::string output;
  for (const HelpSourceLine& line : lines) output += line.text + "\n";

  HelpFile parsed;
  if (!ParseHelpFile(output, outputName, parsed, error)) {
    std::cerr << "vondrel_helpgen: " << AtSourceLine(error, sourceName, lines).Message() << "\n";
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
