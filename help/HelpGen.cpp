// vondrel_helpgen: makes one edition's help file from the shared source
// (help/HelpSource.h).
// Usage: vondrel_helpgen EDITION SOURCE ODDS OUTPUT
//
// The result is read back with the help-file reader before it is written, so
// a broken help file stops the build with the source line to look at.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "help/HelpSource.h"
#include "platform/helpengine/HelpFile.h"
#include "platform/text/TextFile.h"

namespace {

// The source and the odds tables, read whole; neither may be larger than
// the help file they make.
bool ReadInput(const std::string& path, std::string& out) {
  std::string problem;
  if (!ReadTextFile(path, kHelpMaxBytes, out, problem)) {
    std::cerr << "vondrel_helpgen: cannot read " << path << ": " << problem << "\n";
    return false;
  }
  if (out.size() > kHelpMaxBytes) {
    std::cerr << "vondrel_helpgen: " << path << " is larger than " << kHelpMaxBytes / (1024 * 1024) << " MiB\n";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 || (std::string(argv[1]) != "32" && std::string(argv[1]) != "16")) {
    std::cerr << "usage: vondrel_helpgen 32|16 SOURCE ODDS OUTPUT\n";
    return 2;
  }
  const std::string edition = argv[1], sourcePath = argv[2], oddsPath = argv[3], outputPath = argv[4];
  std::string sourceText, oddsText;
  if (!ReadInput(sourcePath, sourceText) || !ReadInput(oddsPath, oddsText)) return 1;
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
