// The fault seam: every call that the host layer makes to the system passes it first, so
// that a test can make the nth such call fail with a chosen errno.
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
