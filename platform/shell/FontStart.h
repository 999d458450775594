#pragma once
// The system's font configuration (fontconfig's configuration files and its
// list of fonts) takes as long to read as the display, the toolkit and the
// window take to set up, and the first line of text needs it. Read on a
// thread of its own, it is ready by the time the toolkit asks for it.

// Starts reading it. Called first thing in main, before anything else
// touches fonts; a second call does nothing.
void StartFontConfiguration();

// Waits until it has been read. Called before the first text is measured,
// so that the toolkit never reads it a second time alongside.
void AwaitFontConfiguration();
