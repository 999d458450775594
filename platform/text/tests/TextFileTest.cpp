// Reading a text file whole: only regular files, never waiting, never more
// than asked.
#include "platform/text/TextFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

using ::testing::HasSubstr;

namespace {

// Gives each test an empty directory of its own and removes it with all its contents afterwards.
class TextFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the six X's, so this must be an array that can be
    // changed, not a pointer to a literal.
    char name[] = "/tmp/vondrel-textfile.XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir = name;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = dir + "/" + name;
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // its path is handed out.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  std::string dir;
};

TEST_F(TextFile, ARegularFileIsReadWhole) {
  // Old contents show that the result replaces the string and is not added to it.
  std::string out = "left over", problem;
  ASSERT_TRUE(ReadTextFile(Write("a.txt", "one\ntwo\n"), 100, out, problem)) << problem;
  EXPECT_EQ(out, "one\ntwo\n");
}

TEST_F(TextFile, ALargerFileGivesOneByteOverTheLimit) {
  std::string out, problem;
  ASSERT_TRUE(ReadTextFile(Write("big.txt", std::string(50, 'x')), 10, out, problem)) << problem;
  EXPECT_EQ(out.size(), 11u);
}

TEST_F(TextFile, WhatIsNoRegularFileIsRefusedWithoutWaiting) {
  const std::string fifo = dir + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path;
    const char* problem;
  };
  const Case cases[] = {
      {fifo, "it is not a regular file"},  // no writer: a blocking open would wait for ever
      {"/dev/zero", "it is not a regular file"},
      {dir, "it is a folder, not a regular file"},
      {dir + "/none", "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // A refused file must leave the caller's string untouched, which an empty one could not show.
    std::string out = "kept", problem;
    EXPECT_FALSE(ReadTextFile(c.path, 100, out, problem));
    EXPECT_THAT(problem, HasSubstr(c.problem));
    EXPECT_EQ(out, "kept");
  }
}

}  // namespace
