#pragma once
#include <functional>

// The system's font configuration (fontconfig's configuration files and its
// list of fonts) takes as long to read as the display, the toolkit and the
// window take to set up, and the first line of text needs it. Read on a
// thread of its own, it is ready by the time the toolkit asks for it.

// Starts reading it, on a thread of its own. Called first thing in main,
// before anything else touches fonts; a second call does nothing.
void StartFontConfiguration();

// Hands `work` to that thread, to be done after what it was handed before,
// while this thread goes on. Where there is no such thread, or once it has
// been waited for, `work` is done at once, here.
void DoAside(std::function<void()> work);

// Hands the toolkit's list of fonts to that thread, once the toolkit is up and
// the program's font substitutes are in: the first text then finds it made.
void LoadFontListAside();

// The program's connection to the session bus. Making it is mostly waiting:
// on the bus daemon's answers and, where the session names no bus, on the
// helper program that finds one. The accessibility bridge, which the first
// label's text starts, then finds it made.
//
// Called in main before the toolkit's application object is made: starts a
// thread of its own that connects as soon as that object exists, early in
// its constructor, while the toolkit goes on with the display.
void ConnectSessionBusEarly();

// Called once the application object is up. After ConnectSessionBusEarly,
// ends its watch and has it connect now if it has not begun; otherwise hands
// the connection to the start-up thread.
void ConnectSessionBusAside();

// Waits for the connection begun early, if any; where it has not begun, it
// never will. Called before the application object goes.
void AwaitSessionBus();

// Waits until the configuration has been read and the work handed over done.
// Called before the first text is measured, so that the toolkit never reads
// it a second time alongside.
void AwaitFontConfiguration();

class QWidget;

// Polishes `window` and loads the fonts it and the controls it shows will be
// painted with, so that its first painting finds them ready: work for a wait
// on something else, such as the window manager.
void LoadFontsOf(const QWidget* window);
