/*
 * Reads the text picture format into an indexed image. LoadPicture fetches the bytes and hands
 * them to ReadPicture, which runs Parse: it splits the text into lines, then walks them once
 * through comments, header, palette and pixel rows. A mistake in the text throws a Failure with
 * its line number, and ReadPicture catches it and turns it into the error text, so callers see
 * only a bool and a string.
 */
#include "platform/Picture.h"

#include <QFile>

#include <array>
#include <cstdio>
#include <vector>

namespace {

struct Failure {
  int line;
  std::string what;
};

[[noreturn]] void Fail(int line, std::string what) { throw Failure{line, std::move(what)}; }

// Quotes visible ASCII; a space or control character is shown by value, as in byte 0x20.
std::string Char(char c) {
  const auto u = static_cast<unsigned char>(c);
  char buf[16];
  if (u > 0x20 && u < 0x7f) std::snprintf(buf, sizeof buf, "'%c'", u);
  else std::snprintf(buf, sizeof buf, "byte 0x%02X", u);
  return buf;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// 1..256 written plainly; anything else is -1.
int Side(std::string_view s) {
  // At most three digits keep v under 1000, so it cannot overflow. "256" passes; "257", "040" and
  // "0" do not.
  if (s.empty() || s.size() > 3 || s[0] == '0') return -1;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v <= kPictureMaxSide ? v : -1;
}

// Lines without their '\n' (and a '\r' before it, for files that went
// through a Windows editor); a final line end adds no empty line.
std::vector<std::string_view> SplitLines(std::string_view text) {
  // The views point into `text`, which must outlive them.
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

QImage Parse(std::string_view text) {
  if (text.size() > kPictureMaxBytes) Fail(1, "file is larger than " + std::to_string(kPictureMaxBytes) + " bytes");
  const std::vector<std::string_view> lines = SplitLines(text);
  const int count = static_cast<int>(lines.size());
  int n = 0;  // index of the current line; its number is n + 1

  while (n < count && (lines[n] == "#" || lines[n].substr(0, 2) == "# ")) ++n;
  const std::string_view header = n < count ? lines[n] : std::string_view();
  // For "pix 40 20" the gap is at 6, leaving "40" and "20". A header shorter than four characters
  // has no gap and fails here, so the substr calls below stay in range.
  const std::size_t gap = header.find(' ', 4);
  if (header.substr(0, 4) != "pix " || gap == std::string_view::npos)
    Fail(n + 1, "expected 'pix <width> <height>'");
  const int width = Side(header.substr(4, gap - 4));
  const int height = Side(header.substr(gap + 1));
  if (width < 0 || height < 0)
    Fail(n + 1, "expected 'pix <width> <height>' with each from 1 to " + std::to_string(kPictureMaxSide));
  ++n;

  std::array<int, 256> index;  // palette character -> colour index, or -1
  std::array<int, 256> definedAt{};
  index.fill(-1);
  QList<QRgb> colours;
  for (;; ++n) {
    // Here n equals count, so passing n instead of n + 1 names the last line of the file.
    if (n >= count) Fail(n, "'pixels' missing after the palette");
    const std::string_view line = lines[n];
    if (line == "pixels") break;
    const auto c = static_cast<unsigned char>(line.empty() ? 0 : line[0]);
    // The length test comes first, so line[1] exists when it is read.
    bool ok = line.size() == 8 && c > 0x20 && c < 0x7f && line[1] == ' ';
    QRgb rgb = 0;
    for (std::size_t i = 2; ok && i < 8; ++i) {
      const int d = HexDigit(line[i]);
      ok = d >= 0;
      rgb = rgb << 4 | static_cast<QRgb>(d);
    }
    if (!ok) Fail(n + 1, "expected a palette entry 'C RRGGBB' or 'pixels'");
    if (index[c] >= 0)
      Fail(n + 1, "palette character " + Char(line[0]) + " defined twice (first at line " + std::to_string(definedAt[c]) + ")");
    if (colours.size() == 256) Fail(n + 1, "more than 256 palette entries");
    index[c] = static_cast<int>(colours.size());
    definedAt[c] = n + 1;
    // The six digits fill only the low 24 bits; qRgb adds full alpha.
    colours.push_back(qRgb(qRed(rgb), qGreen(rgb), qBlue(rgb)));
  }
  if (colours.isEmpty()) Fail(n + 1, "no palette entries before 'pixels'");
  ++n;
  while (colours.size() < 256) colours.push_back(qRgb(0, 0, 0));

  QImage image(width, height, QImage::Format_Indexed8);
  image.setColorTable(colours);
  for (int y = 0; y < height; ++y, ++n) {
    if (n >= count) Fail(n, "expected " + std::to_string(height) + " rows, found " + std::to_string(y));
    const std::string_view row = lines[n];
    if (row.size() != static_cast<std::size_t>(width))
      Fail(n + 1, "row " + std::to_string(y + 1) + " has " + std::to_string(row.size()) + " characters, expected " +
                      std::to_string(width));
    // Fetched anew for each row because Qt pads rows to four bytes: a width of 6 takes 8.
    uchar* out = image.scanLine(y);
    for (int x = 0; x < width; ++x) {
      // The unsigned cast keeps bytes above 0x7F from becoming negative subscripts; they have no
      // palette entry and fail below.
      const int i = index[static_cast<unsigned char>(row[x])];
      if (i < 0)
        Fail(n + 1, "row " + std::to_string(y + 1) + ", column " + std::to_string(x + 1) + ": " + Char(row[x]) +
                        " is not in the palette");
      out[x] = static_cast<uchar>(i);
    }
  }
  // Blank lines may follow the last row, but nothing else.
  for (; n < count; ++n)
    if (!lines[n].empty()) Fail(n + 1, "text after the last row");
  return image;
}

}  // namespace

bool ReadPicture(std::string_view text, std::string_view sourceName, QImage& out, std::string& error) {
  try {
    out = Parse(text);
    return true;
  } catch (const Failure& f) {
    error = std::string(sourceName) + ":" + std::to_string(f.line) + ": " + f.what;
    return false;
  }
}

bool LoadPicture(const QString& resourcePath, QImage& out, std::string& error) {
  const std::string name = resourcePath.toStdString();
  QFile file(resourcePath);
  if (!file.open(QIODevice::ReadOnly)) {
    error = name + ": cannot open: " + file.errorString().toStdString();
    return false;
  }
  // One byte over the limit is enough for ReadPicture to refuse it.
  const QByteArray bytes = file.read(static_cast<qint64>(kPictureMaxBytes) + 1);
  if (file.error() != QFileDevice::NoError) {
    error = name + ": cannot read: " + file.errorString().toStdString();
    return false;
  }
  return ReadPicture(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), name, out, error);
}
