#pragma once
// What a screen reader is told of the forms and their controls: a form is a
// frame (a dialog box a dialog), a container lists its children in reading
// order, a label offers its text, and a live label announces each caption.

// Called once, by the application object, before any window shows.
void InstallAccessibility();
