#pragma once
// Where top-level windows go on the screen, for every window of the program.
// A screen here is one monitor of the desktop.
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <functional>

class QScreen;
class QWidget;

// The top-left corner of the frame of an `outer`-sized window centred on
// `screen`, moved as little as needed to lie within `available` (the
// screen without panels and docks).
QPoint CentredFrame(const QRect& screen, const QRect& available, const QSize& outer);

// The top-left corner of the frame of an `outer`-sized window beside the
// frame `anchor`: right of it where `available` has room, else left of it,
// level with its middle; centred on `screen` where neither side has room.
QPoint BesideFrame(const QRect& screen, const QRect& available, const QRect& anchor, const QSize& outer);

// The monitor that holds `over` (most of its frame; where it was last, for
// a hidden window), or the primary monitor when there is no such window.
// A window that has never been shown is on no monitor yet: the toolkit
// names the one at 0,0, which need not be the primary one.
QScreen* ScreenFor(const QWidget* over);

// Centres a top-level window, frame included, on the monitor that holds
// `over`, the window it opens from (the primary monitor for none). A window
// the window manager has not framed yet is placed with the frame the window
// manager says it will draw (AskFrame), else with `frameGuess`, and placed
// again, once, with its own frame when that is another. `meanwhile` is work
// for the wait on the window manager's answer: done once, answer or not.
void CentreOnScreen(QWidget* window, const QWidget* over = nullptr, const QMargins& frameGuess = {},
                    const std::function<void()>& meanwhile = {});

// Places a top-level window beside `anchor` on the monitor that holds it
// (BesideFrame), or centred on that monitor when `anchor` is not on the
// screen; framed as CentreOnScreen is.
void PlaceBeside(QWidget* window, const QWidget* anchor, const QMargins& frameGuess = {});

// `wanted`, made small enough that the window, frame and all, lies within
// the available area of the monitor that holds `over` (a tenth of it is left
// for a frame not drawn yet).
QSize FitOnScreen(const QWidget* window, const QSize& wanted, const QWidget* over = nullptr);

// The frame the window manager drew round a window; empty before it is framed.
QMargins FrameOf(const QWidget* window);
