/*
 * Keeps one process-wide map from class name to ClassInfo, filled by registration and consulted
 * while a form is built. A property is searched for in the class itself and then up its chain of
 * base names. The readers turn a parsed value into an int, bool or string; on a mismatch they
 * answer the complaint and leave `out` untouched.
 */
#include "platform/components/ClassRegistry.h"

namespace {
// Created on first use, so a class can register even from another file's static initialiser.
std::map<std::string, ClassInfo>& Classes() {
  static std::map<std::string, ClassInfo> classes;
  return classes;
}
}  // namespace

const PropertySetter* ClassInfo::FindProperty(const std::string& name) const {
  // Bases are looked up by name, so classes may register in any order.
  for (const ClassInfo* c = this; c; c = c->baseName_.empty() ? nullptr : FindClass(c->baseName_)) {
    const auto it = c->properties_.find(name);
    if (it != c->properties_.end()) return &it->second;
  }
  return nullptr;
}

ClassInfo& RegisterClassInfo(const std::string& name, const std::string& baseName, ClassInfo::Factory create) {
  // Map entries do not move when others are added, so this reference and the pointers from
  // FindClass stay valid.
  return Classes().try_emplace(name, name, baseName, std::move(create)).first->second;
}

const ClassInfo* FindClass(const std::string& name) {
  const auto it = Classes().find(name);
  return it == Classes().end() ? nullptr : &it->second;
}

std::string FormValueReader<int>::Read(const FormValue& v, BuildContext&, int& out) {
  if (v.kind != FormValue::Kind::Integer) return "expected a whole number";
  out = v.integer;
  return {};
}

std::string FormValueReader<bool>::Read(const FormValue& v, BuildContext&, bool& out) {
  if (v.kind == FormValue::Kind::Identifier && (v.text == "True" || v.text == "False")) {
    out = v.text == "True";
    return {};
  }
  return "expected True or False";
}

std::string FormValueReader<std::string>::Read(const FormValue& v, BuildContext&, std::string& out) {
  if (v.kind != FormValue::Kind::String) return "expected a quoted text";
  out = v.text;
  return {};
}
