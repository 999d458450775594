#pragma once
// What a screen reader is told of the help viewer: the window is a frame
// named by its title, and the topic pane a read-only document whose text is
// read from its caret, line by line or all at once.
class QWidget;
class QTextEdit;

// The viewer's window and its topic pane; called once each, as they are made.
void ExposeHelpWindow(QWidget* window);
void ExposeHelpTopic(QTextEdit* page);

// After each move of the topic pane's caret, and after Tab has moved it to a
// link (which tells nothing itself): the focus is told to go to the link
// the caret selects, and back to the page when it leaves it.
void FollowTopicCaret(QTextEdit* page);
