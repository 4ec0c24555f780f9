// The portable part of the host layer: the fault seam and DOS wildcard matching.
#include <cerrno>

#include "host/host.h"
#include "host/host_system.h"
#include "host/host_testing.h"

namespace {

long fault_nth = 0;         // the call that fails; 0 when no fault is armed
int fault_errno = 0;        // errno of the failing call
bool fault_sticky = false;  // every call after the nth fails too
long fault_calls = 0;       // calls since the last host_inject_fault
HostFaultObserver fault_observer = nullptr;

unsigned char fold_case(unsigned char byte) {
  return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - 'a' + 'A') : byte;
}

}  // namespace

void host_inject_fault(long nth, int error_number, bool from_then_on) {
  fault_calls = 0;
  fault_nth = nth;
  fault_errno = error_number;
  fault_sticky = from_then_on;
}

long host_fault_calls() {
  return fault_calls;
}

void host_observe_faults(HostFaultObserver observer) {
  fault_observer = observer;
}

bool host_fault_point() {
  ++fault_calls;
  if (fault_observer != nullptr) fault_observer(fault_calls);
  if (fault_nth <= 0) return false;
  if (fault_calls == fault_nth || (fault_sticky && fault_calls > fault_nth)) {
    errno = fault_errno;
    return true;
  }
  return false;
}

// Greedy matching that remembers only the last "*": on a mismatch the star takes one more
// byte and matching resumes after it. Linear in practice, never exponential.
bool host_wildcard_match(const char* pattern, const char* text) {
  const char* star = nullptr;       // the last "*" seen in the pattern
  const char* star_text = nullptr;  // where the text stood when that star was taken
  while (*text != '\0') {
    if (*pattern == '*') {
      star = pattern++;
      star_text = text;
    } else if (*pattern != '\0' &&
               (*pattern == '?' || fold_case(static_cast<unsigned char>(*pattern)) ==
                                       fold_case(static_cast<unsigned char>(*text)))) {
      ++pattern;
      ++text;
    } else if (star != nullptr) {
      pattern = star + 1;
      text = ++star_text;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == '\0';
}
