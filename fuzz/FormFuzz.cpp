// libFuzzer target: the form-description reader on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/components/FormReader.h"

namespace {
// Every object of an accepted description is named and classed, and nesting
// stays within the reader's limit.
void CheckTree(const FormObject& object, int depth) {
  if (depth > kFormMaxDepth || object.name.empty() || object.className.empty() || object.line < 1) std::abort();
  for (const FormProperty& p : object.properties)
    if (p.name.empty() || p.line < object.line) std::abort();
  for (const FormObject& child : object.children) CheckTree(child, depth + 1);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  FormObject root;
  ReadError error;
  if (ParseFormDescription(text, "fuzz.form", root, error)) {
    CheckTree(root, 1);
  } else if (error.source != "fuzz.form" || error.line < 1 || error.what.empty()) {
    std::abort();  // every refusal names the file and line
  }
  return 0;
}
