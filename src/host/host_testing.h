// Hooks of the host layer for tests, the fault program, fuzz targets and benchmarks: the
// fault seam's controls and the console capture. The program itself uses none of them.
#ifndef KAVO_HOST_HOST_TESTING_H_
#define KAVO_HOST_HOST_TESTING_H_

#include <string>

#include "host/host.h"

// Makes the nth call from now (1 = the next one) fail with error_number; with from_then_on
// every later call fails too. nth 0 turns injection off.
void host_inject_fault(long nth, int error_number, bool from_then_on);
// Number of calls that passed the seam since the last host_inject_fault.
long host_fault_calls();
// Called at every call that passes the seam, with its number since the last
// host_inject_fault, before the call is made.
using HostFaultObserver = void (*)(long call);
// Sets the observer (null for none): a test makes the system change at an exact moment this
// way (a file that vanishes before it is opened).
void host_observe_faults(HostFaultObserver observer);

// Forgets the outputs recorded so far, as if a new run began: a test that makes the same
// output again in one process is not refused for it.
void host_forget_outputs();

// While set, host_cp932_to_utf8 acts as on a system without a converter for code page 932:
// the bytes unchanged, and false.
void host_pretend_no_cp932_converter(bool pretend);

// With named, the new file of every output is made under its own name from the start, as
// where the system makes no unnamed files; otherwise the system's own way is used again.
void host_name_new_files(bool named);

// While set, console output is appended to these strings instead of written (null pointers
// end the capture).
void host_console_capture(std::string* standard_output, std::string* standard_error);

#endif  // KAVO_HOST_HOST_TESTING_H_
