#pragma once
// Colours, fonts, pictures and icons, as the forms describe them.
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <cstdint>
#include <optional>
#include <string>

using TColor = std::uint32_t;  // 0x00BBGGRR

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clWhite = 0xFFFFFF;
// The system colours resolve to the classic desktop scheme.
inline constexpr TColor clBtnFace = 0xC0C0C0;
inline constexpr TColor clWindowText = 0x000000;
inline constexpr TColor clBtnShadow = 0x808080;
inline constexpr TColor clBtnHighlight = 0xFFFFFF;

QColor ToQColor(TColor color);
std::optional<TColor> ColorFromName(const std::string& name);

struct TFontStyles {
  bool bold = false, italic = false, underline = false, strikeOut = false;
  bool operator==(const TFontStyles&) const = default;
};

struct TFont {
  std::string Name = "MS Sans Serif";
  int Height = -11;  // negative: character height in pixels
  TFontStyles Style;
  TColor Color = clWindowText;
  bool operator==(const TFont&) const = default;
  QFont ToQFont() const;
};

// Maps the fonts the forms name to installed, metric-compatible ones.
void InstallFontSubstitutes();

// A picture as the forms store it: an 8-bit indexed image.
struct TPicture {
  QImage Image;
  bool Empty() const { return Image.isNull(); }
};

// A glyph strip: NumGlyphs images side by side; the bottom-left pixel's
// colour is transparent.
QPixmap GlyphImage(const QImage& strip, int numGlyphs, int index);

// An icon object with a 32-bit handle, so it can travel in a record.
class TIcon {
 public:
  TIcon();
  ~TIcon();
  TIcon(const TIcon&) = delete;
  TIcon& operator=(const TIcon&) = delete;

  void Assign(const TIcon& other) { image_ = other.image_; }
  void SetImage(const QImage& image) { image_ = image; }
  const QImage& Image() const { return image_; }
  bool Empty() const { return image_.isNull(); }
  std::uint32_t Handle() const { return handle_; }
  QIcon ToQIcon() const;

  static const TIcon* FromHandle(std::uint32_t handle);

 private:
  QImage image_;
  std::uint32_t handle_;
};
