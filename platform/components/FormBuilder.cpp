/*
 * Turns a parsed description into live components in one pass over the tree, followed by two steps
 * that need the whole tree. Each object is created, named, placed in its parent and given its
 * properties before its children are built. References to other components are queued in the
 * BuildContext meanwhile and resolved afterwards, and the published fields are bound last. The
 * first mistake ends the build; what was made before it stays owned by the root.
 */
#include "platform/components/FormBuilder.h"

// The state shared by the steps of one build. It holds references only, so it must not outlive the
// BuildForm call that makes it.
struct FormBuilding {
  const FormTarget& target;
  BuildContext& ctx;
  const std::string& source;

  ReadError At(int line, const FormObject& object, const std::string& what) const {
    return ReadError{source, line, object.className + " " + object.name + ": " + what};
  }

  bool ApplyProperties(TComponent& component, const ClassInfo& info, const FormObject& object, ReadError& error) {
    for (const FormProperty& prop : object.properties) {
      const PropertySetter* setter = info.FindProperty(prop.name);
      if (!setter) {
        error = At(prop.line, object, "unknown property '" + prop.name + "'");
        return false;
      }
      // Set before the setter runs, because Later copies it: a reference that fails after the
      // build is still reported at this property's line.
      ctx.where_ = At(prop.line, object, prop.name + ": ");
      if (std::string problem = (*setter)(component, prop.value, ctx); !problem.empty()) {
        error = ctx.where_;
        error.what += problem;
        return false;
      }
    }
    return true;
  }

  // The properties that name other components, now that all exist.
  bool ResolveReferences(ReadError& error) {
    // Runs in the order the properties were read, so the first bad reference in the text is the
    // one reported.
    for (auto& [at, fixup] : ctx.fixups_)
      if (std::string problem = fixup(); !problem.empty()) {
        error = at;
        error.what += problem;
        return false;
      }
    return true;
  }

  bool BuildChildren(TComponent& parent, const FormObject& object, ReadError& error) {
    for (const FormObject& child : object.children) {
      const ClassInfo* info = FindClass(child.className);
      if (!info) {
        error = At(child.line, child, "unknown class '" + child.className + "'");
        return false;
      }
      // The owner is the root at any depth, which is why FindComponent on the root also finds
      // nested components. Nesting is expressed by SetParentComponent alone.
      TComponent* component = info->Create(&target.root);
      if (!component) {
        error = At(child.line, child, "class '" + child.className + "' cannot be placed on a form");
        return false;
      }
      component->SetName(child.name);
      if (std::string problem = component->SetParentComponent(&parent, &target.root); !problem.empty()) {
        error = At(child.line, child, problem);
        return false;
      }
      // Depth first: a child's whole subtree is finished before its next sibling is created.
      if (!ApplyProperties(*component, *info, child, error) || !BuildChildren(*component, child, error)) return false;
    }
    return true;
  }
};

bool BuildForm(const FormTarget& target, const FormObject& description, const std::string& source, ReadError& error) {
  BuildContext ctx(target.root, target.published, target.resourceDir);
  FormBuilding builder{target, ctx, source};
  if (description.className != target.className) {
    error = builder.At(description.line, description,
                       "the description is for class '" + description.className + "', not '" + target.className + "'");
    return false;
  }
  // The root already exists and takes its properties from rootTable, so the form's own class needs
  // no registration.
  const ClassInfo* info = FindClass(target.rootTable);
  if (!info) {
    error = builder.At(description.line, description, "class '" + target.rootTable + "' is not registered");
    return false;
  }
  target.root.SetName(description.name);
  if (!builder.ApplyProperties(target.root, *info, description, error) ||
      !builder.BuildChildren(target.root, description, error) || !builder.ResolveReferences(error))
    return false;
  for (const TPublished::FieldEntry& field : target.published.Fields()) {
    TComponent* c = target.root.FindComponent(field.name);
    const std::string prefix = description.className + ": ";
    if (!c) {
      error = ReadError{source, 0, prefix + "published field '" + field.name + "' has no component"};
      return false;
    }
    if (!field.bind(c)) {
      error = ReadError{source, 0, prefix + "component '" + field.name + "' is of the wrong class for its field"};
      return false;
    }
  }
  return true;
}
