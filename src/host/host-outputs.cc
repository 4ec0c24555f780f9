// The outputs of the run, the same on every platform: the identities of the files opened as
// outputs that may be written for one input only in a run, each with the identity of its
// input, so that a later open of the same file for another input, under whatever name, is
// told apart.
#include <cerrno>
#include <map>
#include <new>
#include <utility>

#include "host/host_system.h"
#include "host/host_testing.h"

namespace {

using IdentityKey = std::pair<std::uint64_t, std::uint64_t>;

IdentityKey key_of(const HostFileIdentity& identity) {
  return IdentityKey(identity.device, identity.inode);
}

// Output to the input it was opened for.
std::map<IdentityKey, IdentityKey>& recorded_outputs() {
  static std::map<IdentityKey, IdentityKey> outputs;
  return outputs;
}

}  // namespace

bool host_output_recorded(const HostFileIdentity& output, const HostFileIdentity& input) {
  const auto found = recorded_outputs().find(key_of(output));
  return found != recorded_outputs().end() && found->second != key_of(input);
}

bool host_record_output(const HostFileIdentity& output, const HostFileIdentity& input) {
  try {
    recorded_outputs()[key_of(output)] = key_of(input);
    return true;
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    return false;
  }
}

void host_forget_outputs() {
  recorded_outputs().clear();
}
