#pragma once
// The news a widget (or the application) tells a screen reader:
// notifications that appear, one for each piece of news. Below the controls:
// a label, a panel or a form's client area announces through them, and the accessibility of the forms
// lists them as that widget's children.
#include <vector>

class QAccessibleInterface;
class QObject;
class QString;
class QWidget;

// Tells a screen reader `text` as news of `owner`: a new notification that
// appears, once for each call, the same text again too. Each is one of its
// own, so a screen reader that drops an older event of an object for a
// newer one still has every piece of news to tell.
void AnnounceNews(QObject* owner, const QString& text);

// The news `owner` has told and still keeps, oldest first.
std::vector<QObject*> NewsOf(const QObject* owner);

// What a screen reader is told of `object` if it is a piece of news; null
// for anything else.
QAccessibleInterface* NewsAccessibleFor(QObject* object);
