// libFuzzer target: the pix picture reader on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/Picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  QImage image;
  std::string error;
  if (!ReadPicture(text, "fuzz.pix", image, error)) {
    if (error.rfind("fuzz.pix:", 0) != 0 || !image.isNull()) std::abort();  // `out` is left alone
    return 0;
  }
  if (image.format() != QImage::Format_Indexed8 || image.colorCount() != 256 || image.width() < 1 ||
      image.height() < 1 || image.width() > kPictureMaxSide || image.height() > kPictureMaxSide)
    std::abort();
  // Every pixel indexes a colour of the table.
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelIndex(x, y) >= image.colorCount()) std::abort();
  return 0;
}
