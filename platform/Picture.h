#pragma once
// Our pictures are kept as reviewable text ("pix"):
//
//   # exit: an open door, normal and disabled side by side
//   pix 40 20
//   . 808000
//   # 000000
//   pixels
//   ....##....   (H rows of exactly W palette characters)
//
// Lines starting with "# " (or a lone "#") are comments, but only before the
// `pix` header: after it '#' is an ordinary palette character.
#include <QImage>
#include <QString>
#include <string>
#include <string_view>

inline constexpr int kPictureMaxSide = 256;
inline constexpr std::size_t kPictureMaxBytes = 1024 * 1024;

// Fills `out` with a Format_Indexed8 image whose colour table has exactly 256
// entries: the palette in file order, the rest black. On failure returns
// false, leaves `out` alone and sets `error` to "<sourceName>:<line>: <what>".
bool ReadPicture(std::string_view text, std::string_view sourceName, QImage& out, std::string& error);

// Reads a file or a Qt resource (":/pictures/exit.pix") and calls ReadPicture.
bool LoadPicture(const QString& resourcePath, QImage& out, std::string& error);
