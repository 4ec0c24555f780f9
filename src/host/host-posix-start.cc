// The start of a run on POSIX systems, where the arguments are the bytes as given and the
// locale is the environment's alone.
#include "host/host.h"

void host_arguments(int* /*argc*/, char*** /*argv*/) {}

const char* host_default_locale() {
  return nullptr;
}
