#pragma once
// Help files that the reader accepts, each as large as its limits let one
// kind of content grow: the most index rows, the most distinct keywords, the
// longest topic text, the most links, the longest contents list. Made from
// the reader's own limits, so they follow a change of them.
#include <string>
#include <vector>

struct HelpAtLimits {
  const char* name;
  const char* what;
  std::string text;
};

std::vector<HelpAtLimits> HelpFilesAtLimits();
