// The console, the same on every platform: standard output is buffered and written out
// before anything goes to standard error, so that messages and colour escapes keep their
// order; a terminal gets every write at once. Where both streams lead to one place, standard
// error's bytes wait in the same buffer, in the same order. The bytes reach the system
// through host_system_console_write.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "host/host.h"
#include "host/host_system.h"
#include "host/host_testing.h"

namespace {

constexpr std::size_t kConsoleBufferSize = 64 * 1024;
// Every message fits, a path or two in it; longer texts are allocated.
constexpr std::size_t kPrintfChunk = 2 * kHostPathSize + 1024;

struct Console {
  char buffer[kConsoleBufferSize];
  std::size_t pending = 0;
  bool failed = false;
  int terminal = -1;  // whether standard output is a terminal; -1 until asked
  int shared = -1;    // whether both streams lead to one place; -1 until asked
  std::string* capture_out = nullptr;
  std::string* capture_err = nullptr;
};

Console& console() {
  static Console instance;
  return instance;
}

void flush_standard_output() {
  Console& state = console();
  if (state.pending == 0) return;
  if (!host_system_console_write(HOST_STDOUT, state.buffer, state.pending)) state.failed = true;
  state.pending = 0;
}

bool output_is_terminal() {
  Console& state = console();
  if (state.terminal < 0) state.terminal = host_system_console_is_terminal(HOST_STDOUT) ? 1 : 0;
  return state.terminal == 1;
}

bool streams_shared() {
  Console& state = console();
  if (state.shared < 0) state.shared = host_system_console_shared() ? 1 : 0;
  return state.shared == 1;
}

// Adds bytes to standard output's buffer, writing out first what would not fit.
void buffer_standard_output(const char* bytes, std::size_t length) {
  Console& state = console();
  if (state.pending + length > kConsoleBufferSize) flush_standard_output();
  if (length >= kConsoleBufferSize) {
    if (!host_system_console_write(HOST_STDOUT, bytes, length)) state.failed = true;
  } else {
    std::memcpy(state.buffer + state.pending, bytes, length);
    state.pending += length;
  }
  if (output_is_terminal()) flush_standard_output();
}

}  // namespace

void host_console_write(HostConsole target, const char* bytes, std::size_t length) {
  Console& state = console();
  if (target == HOST_STDOUT) {
    if (state.capture_out != nullptr) {
      state.capture_out->append(bytes, length);
      return;
    }
    buffer_standard_output(bytes, length);
    return;
  }
  if (state.capture_err != nullptr) {
    state.capture_err->append(bytes, length);
    return;
  }
  if (streams_shared()) {
    buffer_standard_output(bytes, length);
    return;
  }
  flush_standard_output();
  host_system_console_write(HOST_STDERR, bytes, length);
}

void host_console_printf(HostConsole target, const char* format, ...) {
  char chunk[kPrintfChunk];
  va_list arguments;
  va_start(arguments, format);
  const int length = std::vsnprintf(chunk, sizeof chunk, format, arguments);
  va_end(arguments);
  if (length < 0) return;
  if (static_cast<std::size_t>(length) < sizeof chunk) {
    host_console_write(target, chunk, static_cast<std::size_t>(length));
    return;
  }
  try {
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    va_start(arguments, format);
    std::vsnprintf(&text[0], text.size(), format, arguments);
    va_end(arguments);
    host_console_write(target, text.data(), static_cast<std::size_t>(length));
  } catch (const std::bad_alloc&) {
    // A text that cannot be written whole is a failed write of the console, which the end
    // of the run reports.
    host_console_write(target, chunk, sizeof chunk - 1);
    console().failed = true;
  }
}

bool host_console_is_terminal(HostConsole target) {
  return host_system_console_is_terminal(target);
}

bool host_console_flush() {
  flush_standard_output();
  return !console().failed;
}

void host_console_capture(std::string* standard_output, std::string* standard_error) {
  flush_standard_output();
  console().capture_out = standard_output;
  console().capture_err = standard_error;
}

bool host_is_console_file(const HostFileIdentity& identity) {
  constexpr HostConsole kConsoles[] = {HOST_STDOUT, HOST_STDERR};
  constexpr std::size_t kConsoleCount = sizeof kConsoles / sizeof kConsoles[0];
  struct ConsoleFiles {
    HostFileIdentity identity[kConsoleCount];
    bool known[kConsoleCount] = {};
  };
  static const ConsoleFiles console = [&kConsoles] {
    ConsoleFiles taken;
    for (std::size_t i = 0; i < kConsoleCount; ++i) {
      taken.known[i] = host_system_console_identity(kConsoles[i], &taken.identity[i]);
    }
    return taken;
  }();
  for (std::size_t i = 0; i < kConsoleCount; ++i) {
    if (console.known[i] && console.identity[i] == identity) return true;
  }
  return false;
}
