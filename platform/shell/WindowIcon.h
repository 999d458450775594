#pragma once
// The larger sizes of a window's icon, given to an X11 window manager
// without the toolkit keeping a decoded copy of each.
#include <QString>
#include <QStringList>

class QWidget;

// Appends the pictures in `files` (PNG) to the icon list the window manager
// reads for `window`, a top-level window, one picture at a time and each
// read straight into what is sent. A picture that does not read is left out,
// and a window with no native window yet gets nothing. False, and nothing
// added, only where the display is not X11.
bool AddIconSizes(QWidget* window, const QStringList& files);

// The name an iconified window shows under: the toolkit's icon text
// (_NET_WM_ICON_NAME) and, for window managers and task bars that read only
// the older property, WM_ICON_NAME in Latin-1, written once the window has
// a native window of its own (else at its next call).
void SetIconName(QWidget* window, const QString& name);
