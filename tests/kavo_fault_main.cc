// kavo under a test fault: the whole run of the program, with the host layer's fault seam
// armed from the environment first. Only the tests build and run it; the kavo program itself
// reads none of these variables.
//
//   KAVO_TEST_FAULT=nth,errno,once|always  the nth call that reaches the system fails with
//                                          errno (a number), once or from then on
//   KAVO_TEST_REMOVE=nth,path              path is removed just before the nth call is made
//   KAVO_TEST_SIGNAL=nth,signal            the signal (a number) is raised just before the nth
//                                          call is made, as if it came from outside then
//   KAVO_TEST_NAMED=1                      the new file of every output is named from the
//                                          start, as where the system makes no unnamed files
//   KAVO_TEST_CALLS=1                      the number of calls made is written at the exit,
//                                          as the last line of standard error
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/diagnostics.h"
#include "base/output_charset.h"
#include "base/texts.h"
#include "driver/driver.h"
#include "host/host.h"
#include "host/host_testing.h"
#include "util/path.h"
#include "util/text.h"

namespace {

constexpr char kFaultVariable[] = "KAVO_TEST_FAULT";
constexpr char kRemoveVariable[] = "KAVO_TEST_REMOVE";
constexpr char kSignalVariable[] = "KAVO_TEST_SIGNAL";
constexpr char kCallsVariable[] = "KAVO_TEST_CALLS";
constexpr char kNamedVariable[] = "KAVO_TEST_NAMED";

long remove_at = 0;
std::string remove_path;
long signal_at = 0;
int signal_number = 0;

// Reads "number,rest"; false when value does not start so.
bool split_number(const char* value, long* number, const char** rest) {
  char* end = nullptr;
  errno = 0;
  *number = std::strtol(value, &end, 10);
  if (errno != 0 || end == value || *end != ',') return false;
  *rest = end + 1;
  return true;
}

[[noreturn]] void bad_variable(const char* name, const char* value) {
  std::fprintf(stderr, "kavo_fault: %s=%s is not understood\n", name, value);
  std::exit(125);
}

void arm_fault(const char* value) {
  long nth = 0;
  long error_number = 0;
  const char* rest = nullptr;
  const char* mode = nullptr;
  if (!split_number(value, &nth, &rest) || !split_number(rest, &error_number, &mode)) {
    bad_variable(kFaultVariable, value);
  }
  const bool from_then_on = std::strcmp(mode, "always") == 0;
  if (!from_then_on && std::strcmp(mode, "once") != 0) bad_variable(kFaultVariable, value);
  host_inject_fault(nth, static_cast<int>(error_number), from_then_on);
}

void act_when_reached(long call) {
  if (call == remove_at) {
    const int saved = errno;
    ::unlink(remove_path.c_str());
    errno = saved;
  }
  if (call == signal_at) std::raise(signal_number);
}

void arm_removal(const char* value) {
  const char* path = nullptr;
  if (!split_number(value, &remove_at, &path) || *path == '\0') {
    bad_variable(kRemoveVariable, value);
  }
  remove_path = path;
  host_observe_faults(act_when_reached);
}

void arm_signal(const char* value) {
  const char* rest = nullptr;
  char* end = nullptr;
  if (!split_number(value, &signal_at, &rest)) bad_variable(kSignalVariable, value);
  signal_number = static_cast<int>(std::strtol(rest, &end, 10));
  if (end == rest || *end != '\0' || signal_number <= 0) bad_variable(kSignalVariable, value);
  host_observe_faults(act_when_reached);
}

void write_calls() {
  // The console has been flushed by the exit; this line comes after everything else.
  std::fprintf(stderr, "host calls: %ld\n", host_fault_calls());
  std::fflush(stderr);
}

}  // namespace

int main(int argc, char** argv) {
  prepare_run();
  host_start();
  host_arguments(&argc, &argv);
  // Counting starts here: host_inject_fault resets the count, armed or not.
  host_inject_fault(0, 0, false);
  if (const char* value = std::getenv(kFaultVariable)) arm_fault(value);
  if (const char* value = std::getenv(kRemoveVariable)) arm_removal(value);
  if (const char* value = std::getenv(kSignalVariable)) arm_signal(value);
  if (std::getenv(kCallsVariable) != nullptr) std::atexit(write_calls);
  if (std::getenv(kNamedVariable) != nullptr) host_name_new_files(true);
  run_kavo(argc, argv);
}
