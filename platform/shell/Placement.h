#pragma once
// Where top-level windows go on the screen, for every window of the program.
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// The top-left corner of the frame of an `outer`-sized window centred on
// `screen`, moved as little as needed to lie within `available` (the
// screen without panels and docks).
QPoint CentredFrame(const QRect& screen, const QRect& available, const QSize& outer);

// Centres a top-level window, frame included, on its screen. A window the
// window manager has not framed yet is placed with `frameGuess` as its
// frame and centred again, once, when its real frame is known.
void CentreOnScreen(QWidget* window, const QMargins& frameGuess = {});

// `wanted`, made small enough that the window, frame and all, lies within
// the available area of its screen (a tenth of it is left for a frame not
// drawn yet).
QSize FitOnScreen(const QWidget* window, const QSize& wanted);

// The frame the window manager drew round a window; empty before it is framed.
QMargins FrameOf(const QWidget* window);
