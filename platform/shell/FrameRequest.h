#pragma once
// The frame an X11 window manager will draw round a window, asked before
// the window is first shown.
#include <QMargins>
#include <functional>
#include <optional>

class QWidget;

// Asks the window manager for the frame it will give `window`, a top-level
// window not on the screen, and waits a moment for the answer, doing
// `meanwhile` while the window manager works it out (or at once, where
// nothing is asked). Nothing where the window manager offers no such answer,
// gives none in time, or the display is not X11.
std::optional<QMargins> AskFrame(QWidget* window, const std::function<void()>& meanwhile = {});

// Asks the same ahead, while the window is still being readied, so that the
// answer is in by the time it is shown: AskFrame then asks no more, unless
// the window was made anew or its flags, or which of its sides can be
// resized (the frame depends on them), have changed since. One window at a
// time.
void AskFrameAhead(QWidget* window);
