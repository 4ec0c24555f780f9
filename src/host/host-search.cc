// The state of a directory search, the same on every platform; each platform fills it.
#include "host/host_system.h"

void HostSearchCloser::operator()(HostSearch* search) const {
  delete search;
}

bool host_end_search(HostFindData* data, int error) {
  data->state.reset();
  data->error = error;
  return false;
}
