// The rules of outputs, the same on every platform: what each use of an output allows, the
// checks of what an open for writing found, and the outputs of the run (the identities of the
// files opened as outputs that may be written for one input only in a run, each with the
// identity of its input, so that a later open of the same file for another input, under
// whatever name, is told apart).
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

HostOutputRules host_output_rules(HostOutputUse use, const HostFileIdentity& input,
                                  const HostFileIdentity* other_input) {
  HostOutputRules rules;
  rules.other_input = other_input;
  rules.input = &input;
  rules.input_allowed = use != HOST_OUTPUT_CONTROL;
  rules.once = use != HOST_OUTPUT_CONTROL;
  rules.input_written = use == HOST_OUTPUT_SEQUENCE;
  return rules;
}

bool host_output_recorded_by(const HostOutputRules& rules) {
  return rules.once && rules.input != nullptr;
}

HostOutputVerdict host_judge_output(const HostFoundOutput& found, const HostOutputRules& rules,
                                    HostCreate how, bool staged) {
  HostOutputVerdict verdict;
  const bool input = rules.input != nullptr && found.identity == *rules.input;
  verdict.input = input;
  // An input left as it is is not written, and so no output of the run.
  const bool once = host_output_recorded_by(rules) && (!input || rules.input_written);
  if (input && !rules.input_allowed) {
    verdict.refusal = kHostIsInput;
  } else if (rules.other_input != nullptr && found.identity == *rules.other_input) {
    verdict.refusal = kHostIsInput;
  } else if (found.regular && host_is_console_file(found.identity)) {
    // The file that standard output or standard error is sent into: replaced, the run's
    // log would be lost with every message that says what became of the songs.
    verdict.refusal = kHostIsConsole;
  } else if (found.through_link && !input) {
    verdict.refusal = ELOOP;  // the link changed between its examination and the open
  } else if (!input && !found.regular) {
    verdict.refusal = kHostNotRegular;
  } else if (!input && found.names > 1) {
    // Emptied, the file would lose the content of its other name, perhaps a song of the
    // batch that is still to be read.
    verdict.refusal = kHostOtherLinks;
  } else if (once && host_output_recorded(found.identity, *rules.input)) {
    verdict.refusal = kHostWrittenBefore;
  } else if (staged && !input) {
    // Checked: the file stays as it is until the new one replaces it.
    verdict.replaced = true;
  } else {
    verdict.empty = !input && how == HOST_CREATE_TRUNCATE && found.length > 0;
    verdict.record = once;
  }
  return verdict;
}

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
