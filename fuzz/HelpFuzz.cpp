// libFuzzer target: the help-file reader on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/helpengine/HelpFile.h"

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
        if (!span.link.empty() && (!file.FindTopic(span.link) || span.text.empty())) std::abort();
  }
  for (const HelpKeyword& keyword : file.index)
    for (std::size_t t : keyword.topics)
      if (t >= file.topics.size()) std::abort();
  return 0;
}
