/*
 * Reads a regular file into memory up to a limit. The path is opened once, and the type check is
 * made on the open descriptor, so the file checked is the file read. The caller's string is set
 * only after the last read, so a failure leaves it as it was.
 */
#include "platform/text/TextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {
// Closes the descriptor whatever happens.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};
}  // namespace

bool ReadTextFile(const std::string& path, std::size_t maxBytes, std::string& out, std::string& problem) {
  // Opening a FIFO for reading waits for a writer unless it does not block.
  const Descriptor file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
  if (file.fd < 0) {
    problem = std::strerror(errno);
    return false;
  }
  struct stat info {};
  if (::fstat(file.fd, &info) != 0) {
    problem = std::strerror(errno);
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    problem = S_ISDIR(info.st_mode) ? "it is a folder, not a regular file" : "it is not a regular file";
    return false;
  }
  std::string bytes;
  // The extra byte tells a file of exactly `maxBytes` from a larger one.
  bytes.resize(maxBytes + 1);
  std::size_t got = 0;
  // read() may give less than asked for, so it is called until the buffer is full or the file
  // ends.
  while (got < bytes.size()) {
    const ssize_t n = ::read(file.fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      problem = std::strerror(errno);
      return false;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  out = std::move(bytes);
  return true;
}
