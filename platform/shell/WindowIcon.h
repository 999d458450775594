#pragma once
// The larger sizes of a window's icon, given to an X11 window manager
// without the toolkit keeping a decoded copy of each.
#include <QStringList>

class QWidget;

// Appends the pictures in `files` (PNG) to the icon list the window manager
// reads for `window`, a shown top-level window, one picture at a time and
// each read straight into what is sent. False where the display is not X11
// or the window has no native window, and nothing is added; a picture that
// does not read is left out.
bool AddIconSizes(QWidget* window, const QStringList& files);
