// The application object hands start-up work to the start-up thread; when it
// goes, that thread has finished, so nothing of it runs on while the toolkit
// shuts down (a program that ends before its form has loaded, say).
#include <gtest/gtest.h>

#include <thread>

#include "platform/classlib/Application.h"
#include "platform/shell/FontStart.h"

TEST(ApplicationEnd, TheStartUpThreadHasFinishedWhenTheApplicationGoes) {
  StartFontConfiguration();
  { TApplication app{TPlatformFlavour::Win32}; }
  std::thread::id ranOn;
  DoAside([&] { ranOn = std::this_thread::get_id(); });
  EXPECT_EQ(ranOn, std::this_thread::get_id()) << "the start-up thread was still taking work";
}
