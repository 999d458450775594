#pragma once
// What a screen reader is told of the forms and their controls: a form is a
// frame (a dialog box a dialog), a container lists its children in reading
// order, a label offers its text, and a live label announces each caption.

#include <string>

class TControl;

// Tells a screen reader a short status as news of the control (of a form:
// of its client area), heard whatever has the focus.
void AnnounceStatus(TControl* control, const std::string& text);

// Called once, by the application object, before any window shows.
void InstallAccessibility();
