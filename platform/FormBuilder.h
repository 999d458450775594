#pragma once
// Builds a form from its description: each object by its class name, each
// property through its class's table, each event bound to a published
// handler. Every mistake names the description, the line, the component
// and the name, and stops the load.
#include <QImage>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/Classes.h"
#include "platform/FormReader.h"
#include "platform/Forms.h"

class TForm;

class BuildContext {
 public:
  BuildContext(TForm& form, const TPublished& published) : form_(form), published_(published) {}
  TForm& Form() const { return form_; }
  const TPublished& Published() const { return published_; }
  // Runs after every component exists; a non-empty answer is an error,
  // reported where the property stood.
  void Later(std::function<std::string()> fixup) { fixups_.push_back({where_, std::move(fixup)}); }

 private:
  friend std::string BuildForm(TForm&, const TPublished&, const FormObject&, const std::string&);
  friend struct FormBuilding;
  TForm& form_;
  const TPublished& published_;
  std::string where_;  // "<source>:<line>: <class> <name>: <property>: " being set
  std::vector<std::pair<std::string, std::function<std::string()>>> fixups_;
};

// A setter answers an empty string, or what is wrong with the value.
using PropertySetter = std::function<std::string(TComponent& target, const FormValue& value, BuildContext& ctx)>;

class ClassInfo {
 public:
  using Factory = std::function<TComponent*(TComponent* owner)>;
  ClassInfo(std::string name, Factory create)
      : name_(std::move(name)), create_(std::move(create)) {}

  const std::string& Name() const { return name_; }
  TComponent* Create(TComponent* owner) const { return create_ ? create_(owner) : nullptr; }
  const PropertySetter* FindProperty(const std::string& name) const;

  // Adds a property whose setter works on the class T.
  template <class T, class F>
  ClassInfo& Property(const std::string& name, F setter) {
    properties_[name] = [setter](TComponent& c, const FormValue& v, BuildContext& ctx) -> std::string {
      return setter(static_cast<T&>(c), v, ctx);
    };
    return *this;
  }

 private:
  std::string name_;
  Factory create_;
  std::map<std::string, PropertySetter> properties_;
};

// The classes a description may name. The root of a description is the
// form being loaded and takes the properties of TForm.
ClassInfo& RegisterClass(const std::string& name, const std::string& baseName, ClassInfo::Factory create);
const ClassInfo* FindClass(const std::string& name);

// Builds the components of `root` into `form`. Answers an empty string or
// the first error, "<source>:<line>: <class> <name>: <what>".
std::string BuildForm(TForm& form, const TPublished& published, const FormObject& root, const std::string& source);

// Value readers for the property tables; each answers "" or the problem.
namespace formvalue {
std::string Int(const FormValue& v, int& out);
std::string Bool(const FormValue& v, bool& out);
std::string String(const FormValue& v, std::string& out);
std::string Color(const FormValue& v, std::uint32_t& out);
std::string Picture(const FormValue& v, QImage& out);
std::string Identifier(const FormValue& v, std::string& out);

template <class E>
std::string Enum(const FormValue& v, std::initializer_list<std::pair<const char*, E>> names, E& out) {
  if (v.kind != FormValue::Kind::Identifier) return "expected a name";
  for (const auto& [name, value] : names)
    if (v.text == name) {
      out = value;
      return {};
    }
  return "unknown value '" + v.text + "'";
}

// Finds the published handler named by the value and checks its kind.
template <class Handler>
std::string Event(const FormValue& v, BuildContext& ctx, Handler& out) {
  if (v.kind != FormValue::Kind::Identifier) return "expected a handler name";
  const TPublished::Handler* h = ctx.Published().FindMethod(v.text);
  if (!h) return "no published handler '" + v.text + "'";
  const Handler* typed = std::get_if<Handler>(h);
  if (!typed) return "handler '" + v.text + "' does not fit this event";
  out = *typed;
  return {};
}

// Resolves a component name once all components exist.
template <class T, class Apply>
std::string Reference(const FormValue& v, BuildContext& ctx, Apply apply) {
  if (v.kind != FormValue::Kind::Identifier) return "expected a component name";
  TForm* form = &ctx.Form();
  ctx.Later([form, name = v.text, apply]() -> std::string {
    TComponent* c = form->FindComponent(name);
    if (!c) return "no component named '" + name + "'";
    T* typed = dynamic_cast<T*>(c);
    if (!typed) return "component '" + name + "' is of the wrong class here";
    apply(typed);
    return {};
  });
  return {};
}

// Setters for the property tables: each reads the value, and on success
// hands it to `set(component, value)`.
template <class T, class Setter>
auto IntProperty(Setter set) {
  return [set](T& c, const FormValue& v, BuildContext&) {
    int n = 0;
    std::string problem = Int(v, n);
    if (problem.empty()) set(c, n);
    return problem;
  };
}

template <class T, class Setter>
auto BoolProperty(Setter set) {
  return [set](T& c, const FormValue& v, BuildContext&) {
    bool b = false;
    std::string problem = Bool(v, b);
    if (problem.empty()) set(c, b);
    return problem;
  };
}

template <class T, class Setter>
auto StringProperty(Setter set) {
  return [set](T& c, const FormValue& v, BuildContext&) {
    std::string s;
    std::string problem = String(v, s);
    if (problem.empty()) set(c, s);
    return problem;
  };
}

template <class T, class Setter>
auto PictureProperty(Setter set) {
  return [set](T& c, const FormValue& v, BuildContext&) {
    QImage image;
    std::string problem = Picture(v, image);
    if (problem.empty()) set(c, image);
    return problem;
  };
}

template <class T, class Handler>
auto EventMember(Handler T::*member) {
  return [member](T& c, const FormValue& v, BuildContext& ctx) { return Event(v, ctx, c.*member); };
}
}  // namespace formvalue
