#pragma once
// The news a live label tells a screen reader: a notification that appears
// with each caption. Below the controls: a label announces through it, and
// the accessibility of the forms lists it as the label's child.
class QAccessibleInterface;
class QLabel;
class QObject;
class QString;

// Tells a screen reader the news a label shows now, as a notification that
// appears (once for each call, the same text again too).
void AnnounceNews(QLabel* label, const QString& text);

// The label's news once it has told some, or null.
QObject* NewsOf(const QLabel* label);

// What a screen reader is told of `object` if it is a label's news; null for
// anything else.
QAccessibleInterface* NewsAccessibleFor(QObject* object);
