#pragma once
// The classes a form description may name, each with the table of its
// properties, written beside the class it describes:
//
//   RegisterClass<TLabel>("TLabel", "TControl")
//       .Property("Caption", &TLabel::SetCaption)
//       .Property("FocusControl", &TLabel::SetFocusControl)  // a component by name
//       .Event("OnClick", &TLabel::OnClick);                 // a published handler by name
//
// A value is read by the FormValueReader of the setter's parameter type;
// other libraries add readers for their own types (colours, pictures).
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/components/Classes.h"
#include "platform/components/FormReader.h"

// What the properties of one description are set within.
class BuildContext {
 public:
  BuildContext(TComponent& root, const TPublished& published, std::string resourceDir)
      : root_(root), published_(published), resourceDir_(std::move(resourceDir)) {}
  TComponent& Root() const { return root_; }
  const TPublished& Published() const { return published_; }
  // The resource folder of the description, where the pictures it names are.
  const std::string& ResourceDir() const { return resourceDir_; }
  // Runs after every component exists; a non-empty answer is an error,
  // reported where the property stood.
  void Later(std::function<std::string()> fixup) { fixups_.push_back({where_, std::move(fixup)}); }

 private:
  friend struct FormBuilding;
  TComponent& root_;
  const TPublished& published_;
  std::string resourceDir_;
  ReadError where_;  // the property being set; `what` holds "<class> <name>: <property>: "
  std::vector<std::pair<ReadError, std::function<std::string()>>> fixups_;
};

// Reads a form value into a V, answering "" or what is wrong with it.
// Defined here for int, bool, text and enumerations; other libraries
// specialise it for their types.
template <class V, class = void>
struct FormValueReader;

template <>
struct FormValueReader<int> {
  static std::string Read(const FormValue& v, BuildContext&, int& out);
};
template <>
struct FormValueReader<bool> {
  static std::string Read(const FormValue& v, BuildContext&, bool& out);
};
template <>
struct FormValueReader<std::string> {
  static std::string Read(const FormValue& v, BuildContext&, std::string& out);
};

// The names of an enumeration's values, as descriptions write them.
template <class E>
struct EnumNames;  // static const std::initializer_list<std::pair<const char*, E>> kNames;

template <class E>
struct FormValueReader<E, std::enable_if_t<std::is_enum_v<E>>> {
  static std::string Read(const FormValue& v, BuildContext&, E& out) {
    if (v.kind != FormValue::Kind::Identifier) return "expected a name";
    for (const auto& [name, value] : EnumNames<E>::kNames)
      if (v.text == name) {
        out = value;
        return {};
      }
    return "unknown value '" + v.text + "'";
  }
};

// A property's setter: answers "" or what is wrong with the value.
using PropertySetter = std::function<std::string(TComponent& target, const FormValue& value, BuildContext& ctx)>;

class ClassInfo {
 public:
  using Factory = std::function<TComponent*(TComponent* owner)>;
  ClassInfo(std::string name, std::string baseName, Factory create)
      : name_(std::move(name)), baseName_(std::move(baseName)), create_(std::move(create)) {}

  const std::string& Name() const { return name_; }
  const std::string& BaseName() const { return baseName_; }
  TComponent* Create(TComponent* owner) const { return create_ ? create_(owner) : nullptr; }
  // The class's own property, or its base classes'.
  const PropertySetter* FindProperty(const std::string& name) const;

  // A property set through `setter` once its value is read. A pointer to a
  // component names that component; it is looked up once all exist.
  template <class T, class V>
  ClassInfo& Property(const std::string& name, void (T::*setter)(V)) {
    using Value = std::remove_cvref_t<V>;
    if constexpr (std::is_pointer_v<Value>) {
      return Custom<T>(name, [setter](T& c, const FormValue& v, BuildContext& ctx) {
        return Reference<std::remove_pointer_t<Value>>(v, ctx, [&c, setter](Value found) { (c.*setter)(found); });
      });
    } else {
      return Custom<T>(name, [setter](T& c, const FormValue& v, BuildContext& ctx) {
        Value value{};
        std::string problem = FormValueReader<Value>::Read(v, ctx, value);
        if (problem.empty()) (c.*setter)(value);
        return problem;
      });
    }
  }

  // An event: the value names the published handler bound to it.
  template <class T, class Handler>
  ClassInfo& Event(const std::string& name, Handler T::*event) {
    return Custom<T>(name, [event](T& c, const FormValue& v, BuildContext& ctx) -> std::string {
      if (v.kind != FormValue::Kind::Identifier) return "expected a handler name";
      const TPublished::Handler* h = ctx.Published().FindMethod(v.text);
      if (!h) return "no published handler '" + v.text + "'";
      const Handler* typed = std::get_if<Handler>(h);
      if (!typed) return "handler '" + v.text + "' does not fit this event";
      c.*event = *typed;
      return {};
    });
  }

  // A property with a reading of its own.
  template <class T, class F>
  ClassInfo& Custom(const std::string& name, F setter) {
    properties_[name] = [setter](TComponent& c, const FormValue& v, BuildContext& ctx) -> std::string {
      return setter(static_cast<T&>(c), v, ctx);
    };
    return *this;
  }

 private:
  template <class T, class Apply>
  static std::string Reference(const FormValue& v, BuildContext& ctx, Apply apply) {
    if (v.kind != FormValue::Kind::Identifier) return "expected a component name";
    TComponent* root = &ctx.Root();
    ctx.Later([root, name = v.text, apply]() -> std::string {
      TComponent* c = root->FindComponent(name);
      if (!c) return "no component named '" + name + "'";
      T* typed = dynamic_cast<T*>(c);
      if (!typed) return "component '" + name + "' is of the wrong class here";
      apply(typed);
      return {};
    });
    return {};
  }

  std::string name_, baseName_;
  Factory create_;
  std::map<std::string, PropertySetter> properties_;
};

// Enters a class under `name`, whose properties extend those of `baseName`
// ("" for none). A class that can stand alone in a description is made from
// its owner; an abstract one only lends its properties. Registering a name
// again keeps the first entry and adds the properties given.
ClassInfo& RegisterClassInfo(const std::string& name, const std::string& baseName, ClassInfo::Factory create);
const ClassInfo* FindClass(const std::string& name);

template <class T>
ClassInfo& RegisterClass(const std::string& name, const std::string& baseName) {
  ClassInfo::Factory create;
  if constexpr (!std::is_abstract_v<T> && std::is_constructible_v<T, TComponent*>)
    create = [](TComponent* owner) -> TComponent* { return new T(owner); };
  return RegisterClassInfo(name, baseName, std::move(create));
}
