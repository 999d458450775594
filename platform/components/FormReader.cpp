/*
 * Parses the text of a form description into a tree of FormObject by recursive descent, straight
 * from characters without a separate token step. ParseFile reads the root object; ParseObject
 * reads properties and calls itself for nested objects until its 'end'. One cursor and one line
 * counter are shared by all the reading methods, so the order of calls is the grammar. Any mistake
 * throws a Failure, which ParseFormDescription turns into a ReadError.
 */
#include "platform/components/FormReader.h"

#include <cstdio>
#include <map>
#include <set>
#include <utility>

#include "platform/text/Numbers.h"

namespace {

// Plain ASCII ranges, so the result does not depend on the locale.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsIdStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsIdChar(char c) { return IsIdStart(c) || IsDigit(c); }
bool IsKeyword(const std::string& w) { return w == "object" || w == "end"; }
std::string Quoted(const std::string& s) { return "'" + s + "'"; }

// Thrown from any depth of the parser and caught in ParseFormDescription; it does not leave this
// file.
struct Failure {
  int line;
  std::string what;
};

class Parser {
 public:
  explicit Parser(std::string_view text) : t_(text) {}

  void ParseFile(FormObject& root) {
    SkipSpace();
    // Taken before the word is read, so the object is reported where its keyword stands.
    const int at = line_;
    if (ReadWord() != "object") Fail(at, "expected 'object'");
    ParseObject(root, 1, at);
    SkipSpace();
    if (!AtEnd()) Fail(line_, "text after the final 'end'");
  }

 private:
  [[noreturn]] static void Fail(int line, std::string what) { throw Failure{line, std::move(what)}; }

  bool AtEnd() const { return p_ >= t_.size(); }
  bool Next(char c) const { return !AtEnd() && t_[p_] == c; }
  bool Eat(char c) {
    if (!Next(c)) return false;
    ++p_;
    return true;
  }

  // Blanks, line ends and comments; '#' inside a string never gets here.
  void SkipSpace() {
    while (!AtEnd()) {
      const char c = t_[p_];
      if (c == '\n') {
        // Line ends are consumed nowhere else, which keeps line_ right: a comment stops before its
        // line end, and a string may not contain one.
        ++line_;
        ++p_;
      } else if (c == ' ' || c == '\t' || c == '\r') {
        ++p_;
      } else if (c == '#') {
        while (!AtEnd() && t_[p_] != '\n') ++p_;
      } else {
        break;
      }
    }
  }

  // What stands at the cursor, for messages.
  std::string Found() const {
    if (AtEnd()) return "end of file";
    // Unsigned, so a byte above 0x7F prints as two digits, such as 0xC3, and not as a negative
    // number.
    const auto c = static_cast<unsigned char>(t_[p_]);
    char buf[16];
    if (c > 0x20 && c < 0x7f)
      std::snprintf(buf, sizeof buf, "'%c'", c);
    else
      std::snprintf(buf, sizeof buf, "byte 0x%02X", c);
    return buf;
  }

  std::string ReadWord() {
    // Answers "" and leaves the cursor in place when no word starts here; callers use that to
    // choose their message.
    if (AtEnd() || !IsIdStart(t_[p_])) return {};
    const std::size_t start = p_;
    while (!AtEnd() && IsIdChar(t_[p_])) ++p_;
    return std::string(t_.substr(start, p_ - start));
  }

  // A property name: words joined by dots, no blanks between.
  std::string ReadName() {
    std::string name = ReadWord();
    while (!name.empty() && Eat('.')) {
      const std::string part = ReadWord();
      if (part.empty()) Fail(line_, "expected a name after '" + name + ".'");
      name += "." + part;
    }
    return name;
  }

  // Called with 'object' (at line `at`) already read.
  void ParseObject(FormObject& obj, int depth, int at) {
    obj.line = at;
    // Bounds the recursion, so deeply nested input ends in an error and not in a full stack. The
    // root counts as depth 1.
    if (depth > kFormMaxDepth) Fail(at, "objects nested deeper than " + std::to_string(kFormMaxDepth));
    SkipSpace();
    obj.name = ReadWord();
    if (obj.name.empty() || IsKeyword(obj.name)) Fail(line_, "expected a name after 'object'");
    SkipSpace();
    if (!Eat(':')) Fail(line_, "expected ':' after object name " + Quoted(obj.name));
    SkipSpace();
    obj.className = ReadWord();
    if (obj.className.empty() || IsKeyword(obj.className))
      Fail(line_, "expected a class name for object " + Quoted(obj.name));
    // Names are unique across the whole file, not per parent, because components are later looked
    // up by name alone.
    const auto [first, fresh] = names_.emplace(obj.name, at);
    if (!fresh)
      Fail(at, "duplicate name " + Quoted(obj.name) + " (first at line " + std::to_string(first->second) + ")");

    // Property names need to be unique within one object only, so each call has its own map.
    std::map<std::string, int> seen;
    for (;;) {
      SkipSpace();
      const int line = line_;
      if (AtEnd()) Fail(line, "'end' missing for object " + Quoted(obj.name) + " opened at line " + std::to_string(at));
      const std::string word = ReadName();
      if (word.empty())
        Fail(line, "expected a property, 'object' or 'end' in " + Quoted(obj.name) + ", found " + Found());
      // The whole dotted name is compared, so "end.x" would be read as a property.
      if (word == "end") return;
      if (word == "object") {
        // The reference to the new child stays valid: while it is parsed its own list of children
        // grows, not this one.
        ParseObject(obj.children.emplace_back(), depth + 1, line);
        continue;
      }
      SkipSpace();
      if (!Eat('=')) Fail(line_, "expected '=' after " + Quoted(word));
      const auto [prev, isNew] = seen.emplace(word, line);
      if (!isNew)
        Fail(line, "duplicate property " + Quoted(word) + " (first at line " + std::to_string(prev->second) + ")");
      obj.properties.push_back({word, ParseValue(word), line});
    }
  }

  FormValue ParseValue(const std::string& property) {
    SkipSpace();
    FormValue v;
    // The first character decides the kind of value; whatever is not a number, string or set must
    // be a bare word.
    if (Next('-') || (!AtEnd() && IsDigit(t_[p_]))) {
      v.kind = FormValue::Kind::Integer;
      v.integer = ReadInteger();
    } else if (Next('\'')) {
      v.kind = FormValue::Kind::String;
      v.text = ReadString();
    } else if (Eat('[')) {
      v.kind = FormValue::Kind::Set;
      v.items = ReadSetItems(property);
    } else {
      v.kind = FormValue::Kind::Identifier;
      v.text = ReadWord();
      // Catches a value left out before 'end': blanks are skipped across lines, so the keyword
      // would otherwise be taken as the value.
      if (v.text.empty() || IsKeyword(v.text))
        Fail(line_,
             "expected a value for " + Quoted(property) + ", found " + (v.text.empty() ? Found() : Quoted(v.text)));
    }
    return v;
  }

  std::int32_t ReadInteger() {
    const std::size_t start = p_;
    Eat('-');
    if (AtEnd() || !IsDigit(t_[p_])) Fail(line_, "expected digits after '-'");
    while (!AtEnd() && IsDigit(t_[p_])) ++p_;
    // Refuses "12px" and "1.5" as a whole; stopping after the digits would leave "px" to be read
    // as the next property.
    if (!AtEnd() && (IsIdChar(t_[p_]) || t_[p_] == '.')) Fail(line_, "malformed integer");
    std::int32_t v = 0;
    if (ParseDecimal(t_.substr(start, p_ - start), v) != NumberProblem::None) Fail(line_, "integer out of range");
    return v;
  }

  std::string ReadString() {
    const int at = line_;
    ++p_;  // opening quote
    std::string s;
    for (;;) {
      if (AtEnd() || t_[p_] == '\n') Fail(at, "unterminated string");
      // A doubled quote stands for one quote and a single one closes the string, so 'It''s' gives
      // It's.
      const char c = t_[p_++];
      if (c == '\0') Fail(at, "NUL byte in string");
      if (c != '\'') {
        s += c;
      } else if (Eat('\'')) {
        s += '\'';
      } else {
        return s;
      }
    }
  }

  std::vector<std::string> ReadSetItems(const std::string& property) {
    std::vector<std::string> items;
    std::set<std::string> seen;
    SkipSpace();
    if (Eat(']')) return items;
    for (;;) {
      // A name must follow each comma, so "[a,]" fails with ']' as what was found, while "[]" was
      // accepted above.
      SkipSpace();
      std::string item = ReadWord();
      if (item.empty()) Fail(line_, "expected a name in the set for " + Quoted(property) + ", found " + Found());
      if (!seen.insert(item).second) Fail(line_, Quoted(item) + " twice in the set for " + Quoted(property));
      items.push_back(std::move(item));
      SkipSpace();
      if (Eat(']')) return items;
      if (!Eat(',')) Fail(line_, "expected ',' or ']' in the set for " + Quoted(property) + ", found " + Found());
    }
  }

  std::string_view t_;
  std::size_t p_ = 0;
  int line_ = 1;
  std::map<std::string, int> names_;  // object names, file-wide
};

}  // namespace

bool ParseFormDescription(std::string_view text, std::string_view sourceName, FormObject& out, ReadError& error) {
  try {
    if (text.size() > kFormMaxBytes)
      throw Failure{1, "file is larger than " + std::to_string(kFormMaxBytes) + " bytes"};
    FormObject root;
    Parser(text).ParseFile(root);
    out = std::move(root);
    return true;
  } catch (const Failure& f) {
    error = ReadError{std::string(sourceName), f.line, f.what};
    return false;
  }
}
