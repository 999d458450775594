// libFuzzer target: the help-file reader on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/helpengine/HelpFile.h"

namespace {

// a before b when both are folded to lower case (ASCII): no two entries may
// differ only in case.
bool FoldedBefore(std::string_view a, std::string_view b) {
  const auto fold = [](std::string_view s) {
    std::string folded(s);
    for (char& c : folded)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return folded;
  };
  return fold(a) < fold(b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  HelpFile file;
  ReadError error;
  if (!ParseHelpFile(text, "fuzz.hlp", file, error)) {
    // A refusal names file and line and leaves nothing half-read behind.
    if (error.source != "fuzz.hlp" || error.line < 1 || error.what.empty() || !file.topics.empty() ||
        !file.index.empty())
      std::abort();
    return 0;
  }
  // What the viewer relies on in an accepted file.
  (void)file.Contents().title.size();
  (void)file.HelpOnHelp().title.size();
  for (const HelpTopic& topic : file.topics) {
    if (topic.title.empty() || topic.body.empty() || file.FindTopic(topic.id) != &topic) std::abort();
    if (topic.context != 0 && file.FindContext(topic.context) != &topic) std::abort();
    for (const HelpParagraph& paragraph : topic.body)
      for (const HelpSpan& span : paragraph.spans)
        if (!span.link.empty() && (!file.FindTopic(span.link) || file.SpanText(span).empty())) std::abort();
  }
  // Every use of a keyword is in one entry, entries in folded order.
  std::size_t uses = 0;
  for (std::size_t k = 0; k < file.index.size(); ++k) {
    const HelpKeyword& keyword = file.index[k];
    if (keyword.topicCount == 0 || file.Text(keyword).size() != keyword.textSize || keyword.textSize == 0) std::abort();
    if (k > 0 && !FoldedBefore(file.Text(file.index[k - 1]), file.Text(keyword))) std::abort();
    // Its topics in file order, each once.
    const auto topics = file.Topics(keyword);
    for (std::size_t i = 0; i < topics.size(); ++i)
      if (topics[i] >= file.topics.size() || (i > 0 && topics[i - 1] >= topics[i])) std::abort();
    uses += keyword.topicCount;
  }
  if (uses != file.keywordTopics.size()) std::abort();
  return 0;
}
