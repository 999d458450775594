// The work given for the wait on the window manager is done exactly once,
// whether or not there is a window manager to ask (the offscreen platform
// has none) and whether or not the window can be asked about.
#include <gtest/gtest.h>

#include <QScreen>
#include <QWidget>
#include <cstdlib>

#include "platform/shell/FrameRequest.h"
#include "platform/shell/Placement.h"

TEST(FrameRequest, TheWorkMeanwhileIsDoneOnceWhateverTheWindow) {
  QWidget hidden;
  QWidget shown;
  shown.show();
  QWidget parent;
  auto* child = new QWidget(&parent);
  QWidget askedAhead;
  const struct {
    const char* what;
    QWidget* window;
    bool ahead;
  } cases[] = {{"no window", nullptr, false},
               {"a hidden window", &hidden, false},
               {"a shown window", &shown, false},
               {"a child", child, false},
               {"a window asked ahead", &askedAhead, true},
               {"a shown window asked ahead", &shown, true}};
  for (const auto& c : cases) {
    if (c.ahead) AskFrameAhead(c.window);
    int done = 0;
    EXPECT_FALSE(AskFrame(c.window, [&] { ++done; })) << c.what << ": an answer with no window manager";
    EXPECT_EQ(done, 1) << c.what;
  }
  EXPECT_FALSE(AskFrame(&hidden)) << "no work to do meanwhile";
}

TEST(FrameRequest, CentringDoesTheWorkMeanwhileOnceAndStillCentres) {
  QWidget window;
  window.resize(200, 100);
  int done = 0;
  CentreOnScreen(&window, nullptr, QMargins(), [&] { ++done; });
  EXPECT_EQ(done, 1);
  window.show();
  const QRect available = ScreenFor(&window)->availableGeometry();
  EXPECT_LE(std::abs(window.frameGeometry().center().x() - available.center().x()), 1);
  // Centred again once shown: the window is framed, and the work is done
  // all the same.
  CentreOnScreen(&window, nullptr, QMargins(), [&] { ++done; });
  EXPECT_EQ(done, 2);
}
