#pragma once
// What a screen reader is told of the forms and their controls: a form is a
// frame (a dialog box a dialog), a container lists its children in reading
// order, a label offers its text, and a live label announces each caption.
class QLabel;
class QString;

// Called once, by the application object, before any window shows.
void InstallAccessibility();

// Tells a screen reader the news a label shows now, as a notification that
// appears (once for each call, the same text again too).
void AnnounceNews(QLabel* label, const QString& text);
