/*
 * Turns a parsed form description into live components on a TForm. BuildForm checks the class
 * name, sets the form's properties, builds the children depth first, runs the fixups left in the
 * context and lastly binds published fields to components by name. Classes come from a registry
 * that RegisterClass must have filled beforehand. Building stops at the first problem and returns
 * it as text; an empty result means success. The formvalue functions check a parsed value and
 * convert it to a C++ type.
 */
#include "platform/FormBuilder.h"

#include "platform/Controls.h"
#include "platform/Menus.h"
#include "platform/Picture.h"

namespace {
// Made on first use, so classes can register from static initialisers in other source files
// whatever the start-up order. A map keeps its entries in place, so pointers and references to a
// ClassInfo stay good as more are added.
std::map<std::string, ClassInfo>& Classes() {
  static std::map<std::string, ClassInfo> classes;
  return classes;
}
std::map<std::string, std::string>& BaseNames() {
  static std::map<std::string, std::string> bases;
  return bases;
}

// Gives the start of a message, such as "main.txt:12: TLabel Title: ". ApplyProperties adds the
// property, making "main.txt:12: TLabel Title: Caption: " before the problem itself.
std::string Where(const std::string& source, int line, const std::string& cls, const std::string& name) {
  return source + ":" + std::to_string(line) + ": " + cls + " " + name + ": ";
}

// Puts a new component in its place: a control on its windowed parent, a
// menu item in its menu or under its parent item.
std::string Attach(TComponent* child, TComponent* parent) {
  if (auto* control = dynamic_cast<TControl*>(child)) {
    auto* windowed = dynamic_cast<TWinControl*>(parent);
    if (!windowed) return "a control must sit on a form or a windowed control";
    control->SetParent(windowed);
    return {};
  }
  if (auto* item = dynamic_cast<TMenuItem*>(child)) {
    if (auto* menu = dynamic_cast<TMenu*>(parent)) {
      menu->Add(item);
      return {};
    }
    if (auto* parentItem = dynamic_cast<TMenuItem*>(parent)) {
      parentItem->Add(item);
      return {};
    }
    return "a menu item must sit in a menu or under another item";
  }
  // Anything else needs no attaching, since the form already owns it. It may stand directly on the
  // form but no deeper.
  if (dynamic_cast<TForm*>(parent) == nullptr) return "only controls and menu items can be nested";
  return {};
}

}  // namespace

struct FormBuilding {
  TForm& form;
  BuildContext& ctx;
  const std::string& source;

  std::string ApplyProperties(TComponent& target, const ClassInfo& info, const FormObject& object) {
    // Properties are set in the order they are written, so a later setter sees the effect of an
    // earlier one.
    for (const FormProperty& prop : object.properties) {
      const std::string where = Where(source, prop.line, object.className, object.name);
      const PropertySetter* setter = info.FindProperty(prop.name);
      if (!setter) return where + "unknown property '" + prop.name + "'";
      // Set before the setter runs, so that a setter that puts work off can keep this place for a
      // later message.
      ctx.where_ = where + prop.name + ": ";
      std::string problem = (*setter)(target, prop.value, ctx);
      if (!problem.empty()) return ctx.where_ + problem;
    }
    return {};
  }

  std::string BuildChildren(TComponent* parent, const FormObject& object) {
    for (const FormObject& childObject : object.children) {
      const std::string where = Where(source, childObject.line, childObject.className, childObject.name);
      const ClassInfo* info = FindClass(childObject.className);
      if (!info) return where + "unknown class '" + childObject.className + "'";
      // The form is the owner however deep the component is nested, which lets BuildForm find it
      // by name on the form. The parent is a separate matter, settled by Attach.
      TComponent* child = info->Create(&form);
      if (!child) return where + "class '" + childObject.className + "' cannot be placed on a form";
      child->SetName(childObject.name);
      // Attached before its properties are set, so that one that depends on the parent, such as a
      // font taken from it, has a parent to look at. Its own children follow once it is set up.
      if (std::string problem = Attach(child, parent); !problem.empty()) return where + problem;
      if (std::string problem = ApplyProperties(*child, *info, childObject); !problem.empty()) return problem;
      if (std::string problem = BuildChildren(child, childObject); !problem.empty()) return problem;
    }
    return {};
  }
};

const PropertySetter* ClassInfo::FindProperty(const std::string& name) const {
  // Bases are looked up by name, so classes may register in any order.
  for (const ClassInfo* c = this; c;) {
    auto it = c->properties_.find(name);
    if (it != c->properties_.end()) return &it->second;
    auto base = BaseNames().find(c->name_);
    c = base == BaseNames().end() ? nullptr : FindClass(base->second);
  }
  return nullptr;
}

ClassInfo& RegisterClass(const std::string& name, const std::string& baseName, ClassInfo::Factory create) {
  if (!baseName.empty()) BaseNames()[name] = baseName;
  // A second registration under the same name returns the first entry with its first factory,
  // though a base name given with it has already replaced the old one.
  auto [it, inserted] = Classes().try_emplace(name, name, std::move(create));
  return it->second;
}

const ClassInfo* FindClass(const std::string& name) {
  auto it = Classes().find(name);
  return it == Classes().end() ? nullptr : &it->second;
}

std::string BuildForm(TForm& form, const TPublished& published, const FormObject& root, const std::string& source) {
  BuildContext ctx(form, published);
  const std::string where = Where(source, root.line, root.className, root.name);
  // Checked before anything is set, so a description meant for another class leaves the form
  // untouched.
  if (root.className != form.ClassName())
    return where + "the description is for class '" + root.className + "', not '" + form.ClassName() + "'";
  // Properties are looked up under TForm whatever the form's own class is, so that class needs no
  // entry, but TForm must be registered by now.
  const ClassInfo* info = FindClass("TForm");
  form.SetName(root.name);
  FormBuilding builder{form, ctx, source};
  if (std::string problem = builder.ApplyProperties(form, *info, root); !problem.empty()) return problem;
  if (std::string problem = builder.BuildChildren(&form, root); !problem.empty()) return problem;
  // Run once the whole tree exists, so a fixup can reach a component described further down than
  // the property that needs it.
  for (auto& [at, fixup] : ctx.fixups_)
    if (std::string problem = fixup(); !problem.empty()) return at + problem;
  // A field without a component is an error, as is one whose bind refuses the component's class. A
  // component without a field is not.
  for (const TPublished::FieldEntry& field : published.Fields()) {
    TComponent* c = form.FindComponent(field.name);
    if (!c) return source + ": " + root.className + ": published field '" + field.name + "' has no component";
    if (!field.bind(c)) return source + ": " + root.className + ": component '" + field.name + "' is of the wrong class for its field";
  }
  return {};
}

namespace formvalue {
// On a value of the wrong kind, out keeps what it held; Bool, String, Identifier and Color do the
// same.
std::string Int(const FormValue& v, int& out) {
  if (v.kind != FormValue::Kind::Integer) return "expected a whole number";
  out = v.integer;
  return {};
}

std::string Bool(const FormValue& v, bool& out) {
  // Case counts, so true is refused, and so is a quoted 'True', whose kind is String.
  if (v.kind == FormValue::Kind::Identifier && (v.text == "True" || v.text == "False")) {
    out = v.text == "True";
    return {};
  }
  return "expected True or False";
}

std::string String(const FormValue& v, std::string& out) {
  if (v.kind != FormValue::Kind::String) return "expected a quoted text";
  out = v.text;
  return {};
}

std::string Identifier(const FormValue& v, std::string& out) {
  if (v.kind != FormValue::Kind::Identifier) return "expected a name";
  out = v.text;
  return {};
}

std::string Color(const FormValue& v, std::uint32_t& out) {
  if (v.kind == FormValue::Kind::Identifier) {
    auto c = ColorFromName(v.text);
    if (!c) return "unknown colour '" + v.text + "'";
    out = *c;
    return {};
  }
  // Numbers from 0 to 16777215 pass; -1 and 16777216 do not. The range is checked before the cast,
  // which would turn a negative number into a large positive one.
  if (v.kind == FormValue::Kind::Integer && v.integer >= 0 && v.integer <= 0xFFFFFF) {
    out = static_cast<std::uint32_t>(v.integer);
    return {};
  }
  return "expected a colour name";
}

std::string Picture(const FormValue& v, QImage& out) {
  if (v.kind != FormValue::Kind::String) return "expected a picture file name";
  // Wants a bare file name, as it is put after a fixed resource folder: "die.png" loads
  // ":/pictures/die.png", while "old/die.png" is refused.
  if (v.text.empty() || v.text.find('/') != std::string::npos) return "bad picture name '" + v.text + "'";
  std::string error;
  if (!LoadPicture(":/pictures/" + QString::fromStdString(v.text), out, error)) return error;
  return {};
}
}  // namespace formvalue
