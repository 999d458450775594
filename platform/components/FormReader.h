#pragma once
// Reader for our form descriptions: the text files that lay out each form
// and are compiled into the program. It checks the syntax only; which
// classes and properties exist is the form builder's business.
//
//   # comment to end of line
//   object frmZAV: TfrmZAV
//     Caption = 'It''s'        # '' inside quotes is one quote
//     Font.Style = [fsBold]
//     object lblResult: TLabel
//       Left = -16
//     end
//   end
//
// Names are matched exactly (case-sensitive) everywhere.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/ReadError.h"

struct FormValue {
  enum class Kind { Integer, String, Identifier, Set };
  Kind kind = Kind::Integer;
  std::int32_t integer = 0;        // Integer
  std::string text;                // String (unescaped) or Identifier
  std::vector<std::string> items;  // Set, in file order
};

struct FormProperty {
  std::string name;  // may be dotted: Font.Height
  FormValue value;
  int line = 0;
};

struct FormObject {
  std::string name, className;
  int line = 0;
  std::vector<FormProperty> properties;  // in file order
  std::vector<FormObject> children;      // in file order
};

inline constexpr std::size_t kFormMaxBytes = 1024 * 1024;
inline constexpr int kFormMaxDepth = 32;

// Returns true and fills `out`, or false and fills `error` (the source is
// `sourceName`). Safe on any bytes.
bool ParseFormDescription(std::string_view text, std::string_view sourceName, FormObject& out, ReadError& error);
