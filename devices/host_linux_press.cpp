// Linux back end of the press box: a FIFO (mkfifo), read non-blocking by the
// program with the receiver (opened read-write, so it never sees an end of
// file between writers), written by velkpress.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "devices/host_press.h"

int HostPressBoxOpen(const std::string& path, std::string& error) {
  if (mkfifo(path.c_str(), 0600) != 0 && errno != EEXIST) {
    error = path + ": " + std::strerror(errno);
    return -1;
  }
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode)) {
    error = path + " is not a press box (a named pipe)";
    return -1;
  }
  const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) error = path + ": " + std::strerror(errno);
  return fd;
}

void HostPressBoxClose(int handle) {
  if (handle >= 0) close(handle);
}

long HostPressBoxRead(int handle, char* buf, size_t n) {
  for (;;) {
    const ssize_t got = read(handle, buf, n);
    if (got >= 0) return long(got);
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
  }
}

bool HostPressBoxSend(const std::string& path, const std::string& text, std::string& error) {
  const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = errno == ENXIO || errno == ENOENT ? "no jukebox with an emulated receiver runs on this machine (" + path + ")"
                                              : path + ": " + std::strerror(errno);
    return false;
  }
  const ssize_t n = write(fd, text.data(), text.size());
  const int saved = errno;
  close(fd);
  if (n != ssize_t(text.size())) {
    error = path + ": " + (n < 0 ? std::strerror(saved) : "the press did not fit");
    return false;
  }
  return true;
}
