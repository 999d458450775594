#include "platform/shell/WindowIcon.h"

#include <sys/mman.h>

#include <QImage>
#include <QImageReader>
#include <QWidget>
#include <cstdint>
#include <cstring>

#include "platform/shell/XConnection.h"

namespace {
// Pictures larger than this are not icons; a damaged size field must not
// make us allocate at will.
constexpr int kLargestSide = 1024;
// The words of a property change before its data.
constexpr std::size_t kRequestHeader = 6;

// One entry of the property: width, height, then the pixels as 32-bit ARGB,
// row after row. Mapped on its own, so that its pages go back to the system
// once sent rather than staying in the heap.
class IconEntry {
 public:
  explicit IconEntry(const QString& file) {
    QImageReader reader(file, "png");
    const QSize size = reader.size();
    if (size.isEmpty() || size.width() > kLargestSide || size.height() > kLargestSide) return;
    const std::size_t pixels = static_cast<std::size_t>(size.width()) * static_cast<std::size_t>(size.height());
    bytes_ = (2 + pixels) * sizeof(uint32_t);
    void* pages = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) return;
    words_ = static_cast<uint32_t*>(pages);
    words_[0] = static_cast<uint32_t>(size.width());
    words_[1] = static_cast<uint32_t>(size.height());
    // Decoded into the entry itself where the reader can; else copied in.
    uchar* bits = reinterpret_cast<uchar*>(words_ + 2);
    const qsizetype line = static_cast<qsizetype>(size.width()) * 4;
    QImage image(bits, size.width(), size.height(), line, QImage::Format_ARGB32);
    if (!reader.read(&image) || image.size() != size) {
      Release();
      return;
    }
    if (image.constBits() != bits) {
      const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
      for (int y = 0; y < argb.height(); ++y) std::memcpy(bits + y * line, argb.constScanLine(y), line);
    }
  }
  IconEntry(const IconEntry&) = delete;
  IconEntry& operator=(const IconEntry&) = delete;
  ~IconEntry() { Release(); }

  const uint32_t* Words() const { return words_; }
  std::size_t Count() const { return words_ ? bytes_ / sizeof(uint32_t) : 0; }

 private:
  void Release() {
    if (words_) munmap(words_, bytes_);
    words_ = nullptr;
  }
  uint32_t* words_ = nullptr;
  std::size_t bytes_ = 0;
};
}  // namespace

bool AddIconSizes(QWidget* window, const QStringList& files) {
  xcb_connection_t* c = ToolkitConnection();
  if (!c) return false;
  // Nothing to add to: not a window of its own, or none made yet.
  if (!window || !window->isWindow() || !window->testAttribute(Qt::WA_WState_Created)) return true;
  const auto id = static_cast<xcb_window_t>(window->winId());
  const xcb_atom_t atom = AtomFrom(c, AskAtom(c, "_NET_WM_ICON"));
  if (atom == XCB_ATOM_NONE) return true;
  for (const QString& file : files) {
    const IconEntry entry(file);
    // A request longer than the server takes would end the connection.
    if (!entry.Count() || entry.Count() + kRequestHeader > xcb_get_maximum_request_length(c)) continue;
    xcb_change_property(c, XCB_PROP_MODE_APPEND, id, atom, XCB_ATOM_CARDINAL, 32, static_cast<uint32_t>(entry.Count()),
                        entry.Words());
  }
  xcb_flush(c);
  return true;
}

void SetIconName(QWidget* window, const QString& name) {
  if (!window || !window->isWindow()) return;
  window->setWindowIconText(name);
  xcb_connection_t* c = ToolkitConnection();
  if (!c || !window->testAttribute(Qt::WA_WState_Created)) return;
  const QByteArray latin1 = name.toLatin1();
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()), XCB_ATOM_WM_ICON_NAME,
                      XCB_ATOM_STRING, 8, static_cast<uint32_t>(latin1.size()), latin1.constData());
  xcb_flush(c);
}
