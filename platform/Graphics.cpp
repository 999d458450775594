/*
 * Turns the forms' colours, fonts, glyph strips and icons into Qt objects. Fonts and glyphs are
 * converted afresh on each call, while icons enter a map on construction and leave it on
 * destruction. That map turns a bare 32-bit handle back into its icon, and ToQIcon treats the
 * icon's picture as a strip of one glyph.
 */
#include "platform/Graphics.h"

#include <QFontDatabase>
#include <QPixmap>
#include <map>

// The low byte is red: clMaroon, 0x000080, becomes red 128 with no green or blue.
QColor ToQColor(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

std::optional<TColor> ColorFromName(const std::string& name) {
  static const std::map<std::string, TColor> names = {
      {"clBlack", clBlack},     {"clMaroon", clMaroon},         {"clGreen", clGreen},
      {"clOlive", clOlive},     {"clNavy", clNavy},             {"clPurple", clPurple},
      {"clTeal", clTeal},       {"clGray", clGray},             {"clSilver", clSilver},
      {"clRed", clRed},         {"clWhite", clWhite},           {"clBtnFace", clBtnFace},
      {"clWindowText", clWindowText}, {"clBtnShadow", clBtnShadow}, {"clBtnHighlight", clBtnHighlight}};
  auto it = names.find(name);
  if (it == names.end()) return std::nullopt;
  return it->second;
}

QFont TFont::ToQFont() const {
  QFont f(QString::fromStdString(Name));
  f.setStyleStrategy(QFont::PreferDefault);
  // Qt needs a size above zero. Height -11 gives 11 pixels, 16 gives 16 * 3 / 4 = 12, and 0 falls
  // back to 11.
  f.setPixelSize(Height < 0 ? -Height : (Height > 0 ? Height * 3 / 4 : 11));
  f.setBold(Style.bold);
  f.setItalic(Style.italic);
  f.setUnderline(Style.underline);
  f.setStrikeOut(Style.strikeOut);
  return f;
}

void InstallFontSubstitutes() {
  QFont::insertSubstitutions("MS Sans Serif", {"Liberation Sans", "Arial", "DejaVu Sans"});
  QFont::insertSubstitutions("System", {"Liberation Sans", "DejaVu Sans"});
}

QPixmap GlyphImage(const QImage& strip, int numGlyphs, int index) {
  if (strip.isNull() || numGlyphs < 1) return {};
  const int w = strip.width() / numGlyphs;
  if (index >= numGlyphs) index = 0;
  QImage part = strip.copy(index * w, 0, w, strip.height()).convertToFormat(QImage::Format_ARGB32);
  // Read from the whole strip, so its glyphs share one key colour; the comparison below ignores
  // alpha.
  const QRgb transparent = strip.pixel(0, strip.height() - 1);
  for (int y = 0; y < part.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(part.scanLine(y));
    for (int x = 0; x < part.width(); ++x)
      if ((line[x] & 0xFFFFFF) == (transparent & 0xFFFFFF)) line[x] = 0;
  }
  return QPixmap::fromImage(part);
}

namespace {
std::map<std::uint32_t, const TIcon*>& IconHandles() {
  static std::map<std::uint32_t, const TIcon*> handles;
  return handles;
}
std::uint32_t g_nextIconHandle = 0x7000;
}  // namespace

// The map holds this address, so icons can't be copied; Assign takes over the picture and leaves
// the handle alone.
TIcon::TIcon() : handle_(++g_nextIconHandle) { IconHandles()[handle_] = this; }
TIcon::~TIcon() { IconHandles().erase(handle_); }

const TIcon* TIcon::FromHandle(std::uint32_t handle) {
  auto it = IconHandles().find(handle);
  return it == IconHandles().end() ? nullptr : it->second;
}

QIcon TIcon::ToQIcon() const {
  if (image_.isNull()) return {};
  return QIcon(GlyphImage(image_, 1, 0));
}
