// vondrel_formgen: writes the C++ side of a form description, so that a
// component or handler is named once, in the description.
// Usage: vondrel_formgen DESCRIPTION RESOURCE OUTPUT
//   DESCRIPTION  the form description to read (ui/forms/Zav32.form)
//   RESOURCE     where the program finds it (:/forms/Zav32.form)
//   OUTPUT       the header to write
//
// For a root "object frmZAV: TfrmZAV" the header holds
//   template <class Form> class TfrmZAVDesign : public TForm
// with a field for every component of the description, ClassName() and
// DescriptionResource(), and Publish(), which names every field and every
// handler the description binds. The form class derives from it, naming
// itself (class TfrmZAV : public TfrmZAVDesign<TfrmZAV>), and declares the
// handlers: a handler the description names but the class lacks does not
// compile.
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/components/FormReader.h"
#include "platform/text/TextFile.h"

namespace {

struct Field {
  std::string name, className;
};

void CollectFields(const FormObject& object, std::vector<Field>& fields) {
  for (const FormObject& child : object.children) {
    fields.push_back({child.name, child.className});
    CollectFields(child, fields);
  }
}

// Handlers are the values of the On... properties, in file order, once each.
void CollectHandlers(const FormObject& object, std::vector<std::string>& handlers, std::set<std::string>& seen) {
  for (const FormProperty& p : object.properties)
    if (p.name.rfind("On", 0) == 0 && p.value.kind == FormValue::Kind::Identifier && seen.insert(p.value.text).second)
      handlers.push_back(p.value.text);
  for (const FormObject& child : object.children) CollectHandlers(child, handlers, seen);
}

std::string Header(const FormObject& root, const std::string& sourceName, const std::string& resource) {
  std::vector<Field> fields;
  CollectFields(root, fields);
  std::vector<std::string> handlers;
  std::set<std::string> seen;
  CollectHandlers(root, handlers, seen);
  std::set<std::string> classes;
  for (const Field& f : fields) classes.insert(f.className);

  const std::string design = root.className + "Design";
  std::ostringstream out;
  out << "#pragma once\n"
      << "// Made by vondrel_formgen from " << sourceName << ": change the description, not this file.\n"
      << "#include <string>\n\n"
      << "#include \"platform/classlib/Forms.h\"\n\n";
  for (const std::string& c : classes) out << "class " << c << ";\n";
  out << "\ntemplate <class Form>\n"
      << "class " << design << " : public TForm {\n"
      << " public:\n"
      << "  explicit " << design << "(TComponent* owner) : TForm(owner) {}\n"
      << "  std::string ClassName() const override { return \"" << root.className << "\"; }\n\n";
  for (const Field& f : fields) out << "  " << f.className << "* " << f.name << " = nullptr;\n";
  out << "\n protected:\n"
      << "  std::string DescriptionResource() const override { return \"" << resource << "\"; }\n"
      << "  void Publish(TPublished& table) override {\n";
  for (const Field& f : fields) out << "    table.Field(\"" << f.name << "\", " << f.name << ");\n";
  if (!handlers.empty()) out << "    Form* form = static_cast<Form*>(this);\n";
  for (const std::string& h : handlers) out << "    table.Method(\"" << h << "\", form, &Form::" << h << ");\n";
  out << "  }\n"
      << "};\n";
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: vondrel_formgen DESCRIPTION RESOURCE OUTPUT\n";
    return 2;
  }
  const std::string path = argv[1], resource = argv[2], output = argv[3];
  const std::string sourceName = path.substr(path.find_last_of('/') + 1);
  std::string text, problem;
  if (!ReadTextFile(path, kFormMaxBytes, text, problem)) {
    std::cerr << "vondrel_formgen: cannot read " << path << ": " << problem << "\n";
    return 1;
  }
  FormObject root;
  ReadError error;
  if (!ParseFormDescription(text, sourceName, root, error)) {
    std::cerr << "vondrel_formgen: " << error.Message() << "\n";
    return 1;
  }
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out << Header(root, sourceName, resource);
  if (!out.flush()) {
    std::cerr << "vondrel_formgen: cannot write " << output << "\n";
    return 1;
  }
  return 0;
}
