#pragma once
// Colours, fonts, pictures and icons, as the forms describe them, and the
// painting the controls share.
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/components/ClassRegistry.h"
#include "platform/shell/Shell.h"

class QPainter;
class QRect;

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

enum class TBevelCut { bvNone, bvLowered, bvRaised };

// Classic two-tone bevel, `width` pixels: light on the top and left, dark on
// the bottom and right when raised. Shrinks `r` by what it drew.
void DrawBevel(QPainter& p, QRect& r, TBevelCut cut, int width);
// A small picture button's face: black frame, raised or sunken bevel, the
// glyph centred and pushed one pixel down and right while the button is down.
void DrawButtonFace(QPainter& p, const QRect& r, bool down, const QPixmap& glyph);

// A picture as the forms store it: an 8-bit indexed image.
struct TPicture {
  QImage Image;
  bool Empty() const { return Image.isNull(); }
};

// A glyph strip: NumGlyphs images side by side; the bottom-left pixel's
// colour is transparent.
QPixmap GlyphImage(const QImage& strip, int numGlyphs, int index);

// Reads an XPM picture of ours (a file or a Qt resource) as an 8-bit indexed
// image with a 256-entry palette: its colours in file order, then black.
// False, with the reason in `error`, when it cannot be read or has more
// than 256 colours.
bool LoadPicture(const QString& path, QImage& out, std::string& error);

// An icon object with a handle of the one handle table, so it can travel in
// the shell's record.
class TIcon : public TIconImage {
 public:
  TIcon();
  ~TIcon() override;
  TIcon(const TIcon&) = delete;
  TIcon& operator=(const TIcon&) = delete;

  void Assign(const TIcon& other) { image_ = other.image_; }
  void SetImage(const QImage& image) { image_ = image; }
  const QImage& Image() const { return image_; }
  bool Empty() const { return image_.isNull(); }
  std::uint32_t Handle() const { return handle_; }
  QIcon ToQIcon() const override;

  static const TIcon* FromHandle(std::uint32_t handle);

 private:
  QImage image_;
  std::uint32_t handle_;
};

// Form values of the types above: a colour by name (clTeal) or number, a
// picture by its name beside the description ('pictures/exit.xpm'), font
// styles as a set ([fsBold]).
template <>
struct FormValueReader<TColor> {
  static std::string Read(const FormValue& v, BuildContext&, TColor& out);
};
template <>
struct FormValueReader<QImage> {
  static std::string Read(const FormValue& v, BuildContext& ctx, QImage& out);
};
template <>
struct FormValueReader<TFontStyles> {
  static std::string Read(const FormValue& v, BuildContext&, TFontStyles& out);
};
template <>
struct EnumNames<TBevelCut> {
  static constexpr std::initializer_list<std::pair<const char*, TBevelCut>> kNames = {
      {"bvNone", TBevelCut::bvNone}, {"bvLowered", TBevelCut::bvLowered}, {"bvRaised", TBevelCut::bvRaised}};
};
