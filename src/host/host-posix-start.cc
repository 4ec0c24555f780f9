// The start of the program on POSIX systems: standard descriptors made sure of, the signal
// of an oversized file turned into a failing write; the arguments are the bytes as given and
// the locale is the environment's alone.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "host/host.h"
#include "host/host_posix.h"

namespace {

constexpr int kStandardDescriptors = 3;  // input, output, error
constexpr char kNullDevice[] = "/dev/null";
constexpr int kCannotStart = 1;

bool is_open(int fd) {
  return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF;
}

// More than the deepest step of the program takes (about 150 KiB), its largest buffers on
// the stack.
constexpr std::size_t kStackReserve = 256 * 1024;
constexpr std::size_t kPageSize = 4096;

// Touches every page of a stack frame of kStackReserve bytes, so that the stack is grown now;
// kept apart, so that the frame is gone when it returns.
__attribute__((noinline)) void grow_stack() {
  volatile char frame[kStackReserve];
  for (std::size_t at = 0; at < sizeof frame; at += kPageSize) frame[at] = 0;
  frame[sizeof frame - 1] = 0;
}

}  // namespace

// Not behind the fault seam, as host_start: it is no step of the program's work.
bool host_reserve_stack() {
  // The room is tried first as a mapping of the same size, which fails cleanly.
  void* trial =
      ::mmap(nullptr, kStackReserve, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (trial == MAP_FAILED) return false;
  ::munmap(trial, kStackReserve);
  grow_stack();
  return true;
}

// Not behind the fault seam: it runs before anything else, and what it does is not a step
// of the program's work.
void host_start() {
  for (int fd = 0; fd < kStandardDescriptors; ++fd) {
    if (is_open(fd)) continue;
    // The lowest free descriptor is taken, and every lower one is open by now: this is fd.
    const int opened = ::open(kNullDevice, fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened != fd) _exit(kCannotStart);
  }
  // A write past the limit of a file's size (ulimit -f) then fails with EFBIG and is
  // reported like any failing write; the signal would end the batch with the log unwritten.
  if (::signal(SIGXFSZ, SIG_IGN) == SIG_ERR) _exit(kCannotStart);
  posix_catch_ending_signals();
}

void host_arguments(int* /*argc*/, char*** /*argv*/) {}

const char* host_default_locale() {
  return nullptr;
}

const char* host_help_word() {
  return nullptr;
}
