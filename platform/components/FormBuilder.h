#pragma once
// Builds a form from its description: each object by its class name, each
// property through its class's table, each event bound to a published
// handler. Every mistake names the description, the line, the component
// and the name, and stops the load.
#include <string>

#include "platform/components/ClassRegistry.h"
#include "platform/components/Classes.h"
#include "platform/components/FormReader.h"
#include "platform/text/ReadError.h"

// What one description is built into.
struct FormTarget {
  TComponent& root;             // the form; every component it makes is owned by it
  std::string className;        // the class the description must name for its root
  std::string rootTable;        // the class whose properties the root takes ("TForm")
  const TPublished& published;  // the form's fields and handlers
  std::string resourceDir;      // where the pictures the description names are
};

// Builds the components of `description` into the target. False, with the
// first mistake in `error` ("<class> <name>: <what>" at its line), if any.
bool BuildForm(const FormTarget& target, const FormObject& description, const std::string& source, ReadError& error);
