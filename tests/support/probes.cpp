/*
 * Builds loopback addresses, holds a port bound but never listening, counts this process's open
 * descriptors through /proc/self/fd, installs a signal handler for one scope and restores the
 * earlier one, and fills a pipe to one page.
 */
#include "support/probes.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace test_support {

struct sockaddr_in loopback_address(uint16_t port) {
  struct sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// Binding to port 0 lets the system choose a port, which getsockname reads back; port_ stays 0 if
// any step fails.
RefusingPort::RefusingPort() : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)), port_(0) {
  struct sockaddr_in address = loopback_address(0);
  socklen_t length = sizeof address;
  if (fd_ >= 0 && bind(fd_, reinterpret_cast<struct sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd_, reinterpret_cast<struct sockaddr*>(&address), &length) == 0) {
    port_ = ntohs(address.sin_port);
  }
}

RefusingPort::~RefusingPort() {
  if (fd_ >= 0) close(fd_);
}

int open_descriptors() {
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return -1;
  int count = 0;
  while (struct dirent* entry = readdir(dir)) {
    if (entry->d_name[0] != '.') ++count;
  }
  closedir(dir);
  // Entries starting with '.' are skipped. The listing includes opendir's own descriptor, so
  // descriptors 0 to 2 plus it give 4 entries and a result of 3.
  return count - 1;  // the directory's own descriptor
}

CaughtSignal::CaughtSignal(int signal_number, void (*handler)(int)) : signal_number_(signal_number) {
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // Zero flags leave out SA_RESTART; previous_ is restored only when this succeeded.
  installed_ = sigaction(signal_number_, &action, &previous_) == 0;
}

CaughtSignal::~CaughtSignal() {
  if (installed_) sigaction(signal_number_, &previous_, nullptr);
}

bool fill_one_page_pipe(int fd, char filler) {
  // The pipe may get a larger size than asked for; anything but exactly kPipePage counts as
  // failure.
  if (fcntl(fd, F_SETPIPE_SZ, static_cast<int>(kPipePage)) != static_cast<int>(kPipePage)) return false;
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return false;
  char page[kPipePage];
  memset(page, filler, sizeof page);
  return write(fd, page, sizeof page) == static_cast<ssize_t>(sizeof page);
}

}  // namespace test_support
