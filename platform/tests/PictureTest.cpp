/*
 * Checks the reader of the "pix" text picture format. Hand-written texts go straight to
 * ReadPicture, while files on disk and the pictures in the resources go through LoadPicture. Good
 * texts are compared by size, palette and pixel index. A table of broken texts runs through one
 * parameterized test, which wants a given message and an output image left alone. A second table
 * does the same job for the shipped pictures, with their sizes and background colours.
 */
#include "platform/Picture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <string>
#include <string_view>

namespace {

using namespace std::string_view_literals;
using ::testing::HasSubstr;

TEST(Picture, ReadsIndicesAndColoursInFileOrder) {
  // '#' is a palette character here: after the header it is no comment.
  const auto text =
      "# a comment\n"
      "#\n"
      "pix 3 2\n"
      "# 000000\n"
      ". 808000\n"
      "w FFffFF\n"
      "pixels\n"
      "#.w\n"
      "ww.\n"sv;
  // The palette characters get their index by order of definition, so '#' is 0, '.' is 1 and 'w'
  // is 2. The rows "#.w" and "ww." must then read 0 1 2 and 2 2 1.
  QImage image;
  std::string error;
  ASSERT_TRUE(ReadPicture(text, "t.pix", image, error)) << error;
  EXPECT_EQ(image.size(), QSize(3, 2));
  EXPECT_EQ(image.format(), QImage::Format_Indexed8);
  EXPECT_EQ(image.depth(), 8);
  ASSERT_EQ(image.colorCount(), 256);
  EXPECT_EQ(image.color(0), qRgb(0, 0, 0));
  EXPECT_EQ(image.color(1), qRgb(0x80, 0x80, 0));
  EXPECT_EQ(image.color(2), qRgb(0xff, 0xff, 0xff));
  // The text defines three colours, yet the table has 256. The other 253 entries must be opaque
  // black, so that no index is without a colour.
  for (int i = 3; i < 256; ++i) ASSERT_EQ(image.color(i), qRgb(0, 0, 0)) << i;
  const int expected[2][3] = {{0, 1, 2}, {2, 2, 1}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(image.pixelIndex(x, y), expected[y][x]) << x << "," << y;
  // pixel() looks the index up in the colour table, so this ties the two together: index 1 at
  // column 1, row 0 gives 808000.
  EXPECT_EQ(image.pixel(1, 0), qRgb(0x80, 0x80, 0));
}

TEST(Picture, LargestPictureAndCrLfAndFullPalette) {
  // 256 x 256 with all 94 printable characters is the top of the range;
  // Windows line ends and no final line end are accepted.
  std::string text = "pix 256 256\r\n";
  std::string chars;
  for (char c = '!'; c <= '~'; ++c) chars += c;
  // Only '~' is blue and the other 93 characters are black, so a blue pixel can come from the last
  // palette entry alone.
  for (char c : chars) text += std::string(1, c) + " 0000" + (c == '~' ? "ff" : "00") + "\r\n";
  text += "pixels\r\n";
  for (int y = 0; y < 256; ++y) {
    std::string row(256, '!');
    // Puts '~' on the diagonal, one per row. Pixel (200, 200) then has the last index, 94 - 1 =
    // 93, and its neighbour (201, 200) has index 0 for '!'.
    row[y] = '~';
    text += row + (y < 255 ? "\r\n" : "");
  }
  QImage image;
  std::string error;
  ASSERT_TRUE(ReadPicture(text, "big.pix", image, error)) << error;
  EXPECT_EQ(image.size(), QSize(256, 256));
  EXPECT_EQ(image.colorCount(), 256);
  EXPECT_EQ(image.pixelIndex(200, 200), static_cast<int>(chars.size()) - 1);
  EXPECT_EQ(image.pixel(200, 200), qRgb(0, 0, 0xff));
  EXPECT_EQ(image.pixelIndex(201, 200), 0);
}

struct BrokenCase {
  // A view with its own length, because one of the texts holds a zero byte in a pixel row; a plain
  // C string would end there.
  std::string_view text;
  // Looked for as a part of the error, so a case may leave out the file name or the end of the
  // message.
  const char* message;
};

class PictureBroken : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(PictureBroken, FailsWithLineAndReason) {
  QImage image(1, 1, QImage::Format_RGB32);
  std::string error;
  EXPECT_FALSE(ReadPicture(GetParam().text, "x.pix", image, error));
  EXPECT_THAT(error, HasSubstr(GetParam().message));
  EXPECT_EQ(image.size(), QSize(1, 1)) << "output must stay as it was";
}

const BrokenCase kBroken[] = {
    {""sv, "x.pix:1: expected 'pix <width> <height>'"},
    {"# comment\n"sv, "x.pix:2: expected 'pix <width> <height>'"},
    {"#comment\npix 1 1\n"sv, "x.pix:1: expected 'pix <width> <height>'"},
    {"\npix 1 1\n"sv, "x.pix:1: expected 'pix"},
    {"pix 1\n"sv, ":1: expected 'pix <width> <height>'"},
    {"pix 0 1\n"sv, ":1: expected 'pix <width> <height>' with each from 1 to 256"},
    {"pix 1 257\n"sv, ":1: expected 'pix <width> <height>' with each from 1 to 256"},
    {"pix 01 1\n"sv, ":1: expected 'pix <width> <height>' with each from 1 to 256"},
    {"pix 1 1 1\n"sv, ":1: expected 'pix <width> <height>' with each from 1 to 256"},
    {"pix -1 1\n"sv, ":1: expected 'pix <width> <height>' with each from 1 to 256"},
    {"pix 1 1\n"sv, ":1: 'pixels' missing after the palette"},
    {"pix 1 1\npixels\n.\n"sv, ":2: no palette entries before 'pixels'"},
    {"pix 1 1\n. 80800\npixels\n"sv, ":2: expected a palette entry 'C RRGGBB' or 'pixels'"},
    {"pix 1 1\n. 80800g\npixels\n"sv, ":2: expected a palette entry 'C RRGGBB' or 'pixels'"},
    {"pix 1 1\n  808000\npixels\n"sv, ":2: expected a palette entry 'C RRGGBB' or 'pixels'"},
    {"pix 1 1\n.\t808000\npixels\n"sv, ":2: expected a palette entry 'C RRGGBB' or 'pixels'"},
    {"pix 1 1\n\x80 808000\npixels\n"sv, ":2: expected a palette entry 'C RRGGBB' or 'pixels'"},
    {"pix 1 1\n. 808000\n# a comment\npixels\n"sv, ":3: expected a palette entry 'C RRGGBB' or 'pixels'"},
    {"pix 1 1\n. 808000\nw ffffff\n. 000000\npixels\n"sv, ":4: palette character '.' defined twice (first at line 2)"},
    {"pix 2 2\n. 808000\npixels\n..\n"sv, ":4: expected 2 rows, found 1"},
    {"pix 2 2\n. 808000\npixels\n..\n.\n"sv, ":5: row 2 has 1 characters, expected 2"},
    {"pix 2 1\n. 808000\npixels\n...\n"sv, ":4: row 1 has 3 characters, expected 2"},
    {"pix 3 1\n. 808000\npixels\n..w\n"sv, ":4: row 1, column 3: 'w' is not in the palette"},
    {"pix 2 1\n. 808000\npixels\n.\0\n"sv, ":4: row 1, column 2: byte 0x00 is not in the palette"},
    {"pix 1 1\n. 808000\npixels\n.\n.\n"sv, ":5: text after the last row"},
    {"pix 1 1\n. 808000\npixels\n.\n\nx\n"sv, ":6: text after the last row"},
};

INSTANTIATE_TEST_SUITE_P(Table, PictureBroken, ::testing::ValuesIn(kBroken));

TEST(Picture, SizeIsLimited) {
  std::string text = "pix 1 1\n. 808000\npixels\n.\n";
  // Pads a valid picture with line ends to one byte over the limit. Blank lines after the last row
  // are accepted, so the size is the only reason left to refuse it.
  text.resize(kPictureMaxBytes + 1, '\n');
  QImage image;
  std::string error;
  EXPECT_FALSE(ReadPicture(text, "p.pix", image, error));
  EXPECT_EQ(error, "p.pix:1: file is larger than 1048576 bytes");
}

TEST(Picture, LoadPictureReadsFilesAndNamesMissingOnes) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("t.pix");
  {
    // The inner block closes the file, and so writes out its buffer, before LoadPicture opens the
    // same path.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("pix 2 1\n. 808000\nw ffffff\npixels\nw.\nx\n");
  }
  QImage image;
  std::string error;
  EXPECT_FALSE(LoadPicture(path, image, error));
  EXPECT_EQ(error, path.toStdString() + ":6: text after the last row");

  EXPECT_FALSE(LoadPicture(dir.filePath("none.pix"), image, error));
  EXPECT_THAT(error, HasSubstr("none.pix: cannot open"));
}

// The pictures we ship, read through the resource system as the program does.
struct Shipped {
  const char* name;
  int width, height;
  QRgb transparent;  // the bottom-left pixel
};

class ShippedPicture : public ::testing::TestWithParam<Shipped> {};

TEST_P(ShippedPicture, LoadsWithItsSizeAndTransparentColour) {
  const Shipped& s = GetParam();
  QImage image;
  std::string error;
  ASSERT_TRUE(LoadPicture(QString(":/pictures/") + s.name, image, error)) << error;
  EXPECT_EQ(image.size(), QSize(s.width, s.height));
  EXPECT_EQ(image.colorCount(), 256);
  EXPECT_EQ(image.pixel(0, s.height - 1), s.transparent);
  // A picture that is all background would show nothing.
  bool drawn = false;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) drawn |= image.pixel(x, y) != s.transparent;
  EXPECT_TRUE(drawn);
}

// QImage::pixel() answers with the alpha byte set to ff for these opaque colours, so the constants
// must carry it to compare equal.
constexpr QRgb kOlive = 0xff808000;
constexpr QRgb kBlack = 0xff000000;
const Shipped kShipped[] = {
    {"exit.pix", 40, 20, kOlive}, {"help.pix", 40, 20, kOlive},  {"about.pix", 40, 20, kOlive},
    {"roll.pix", 20, 20, kBlack}, {"up.pix", 9, 6, kOlive},      {"down.pix", 9, 6, kOlive},
    {"icon.pix", 32, 32, kOlive}, {"emblem.pix", 35, 23, kOlive}, {"ok.pix", 36, 18, kOlive},
};

// Test names may hold no dot, so the last four characters are cut off: "exit.pix" becomes "exit".
// Each name in the table must therefore end in ".pix".
INSTANTIATE_TEST_SUITE_P(Resources, ShippedPicture, ::testing::ValuesIn(kShipped),
                         [](const auto& info) { return std::string(info.param.name, std::strlen(info.param.name) - 4); });

}  // namespace
