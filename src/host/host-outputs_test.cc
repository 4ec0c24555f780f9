// Tests of the rules of outputs over what an open found, apart from any file system.
#include <gtest/gtest.h>

#include <cerrno>

#include "host/host_system.h"
#include "host/host_testing.h"

namespace {

// Checks the verdicts of host_judge_output on findings made up in memory, so no file is opened.
// The identities share one device and differ by inode, which is enough to tell them apart. Each
// row of the table is turned into a found file, judged under the rules of its use, and compared
// field by field. The record of outputs is shared by the whole process, so the table test clears
// it before and after its rows.
HostFileIdentity identity(std::uint64_t inode) {
  HostFileIdentity made;
  made.device = 1;
  made.inode = inode;
  return made;
}

const HostFileIdentity kInput = identity(10);
const HostFileIdentity kOtherInput = identity(11);
const HostFileIdentity kStranger = identity(12);
const HostFileIdentity kWrittenForAnother = identity(13);

TEST(HostOutputRules, EachUseDecidesWhatAFoundFileAllows) {
  enum Found { PLAIN, INPUT, OTHER_INPUT, LINK_ELSEWHERE, LINK_TO_INPUT, DEVICE, SHARED, EARLIER };
  const struct {
    HostOutputUse use;
    Found found;
    bool staged;
    long long length;
    int refusal;
    bool input;
    bool replaced;
    bool empty;
    bool record;
  } cases[] = {
      // A plain file is emptied (when it holds bytes) and recorded, or replaced when staged.
      {HOST_OUTPUT_SEQUENCE, PLAIN, false, 5, 0, false, false, true, true},
      {HOST_OUTPUT_SEQUENCE, PLAIN, false, 0, 0, false, false, false, true},
      {HOST_OUTPUT_SEQUENCE, PLAIN, true, 5, 0, false, true, false, false},
      {HOST_OUTPUT_CONTROL, PLAIN, false, 5, 0, false, false, true, false},
      // The input: rewritten in place by a sequence, left alone by a copy, never a control file.
      {HOST_OUTPUT_SEQUENCE, INPUT, true, 5, 0, true, false, false, true},
      {HOST_OUTPUT_COPY, INPUT, true, 5, 0, true, false, false, false},
      {HOST_OUTPUT_CONTROL, INPUT, true, 5, kHostIsInput, true, false, false, false},
      {HOST_OUTPUT_SEQUENCE, LINK_TO_INPUT, true, 5, 0, true, false, false, true},
      // What no use may write.
      {HOST_OUTPUT_SEQUENCE, OTHER_INPUT, true, 5, kHostIsInput, false, false, false, false},
      {HOST_OUTPUT_SEQUENCE, LINK_ELSEWHERE, true, 5, ELOOP, false, false, false, false},
      {HOST_OUTPUT_CONTROL, DEVICE, false, 0, kHostNotRegular, false, false, false, false},
      {HOST_OUTPUT_CONTROL, SHARED, false, 5, kHostOtherLinks, false, false, false, false},
      // Written for another input earlier in the run: refused where the run's record holds.
      {HOST_OUTPUT_COPY, EARLIER, true, 5, kHostWrittenBefore, false, false, false, false},
      {HOST_OUTPUT_CONTROL, EARLIER, false, 5, 0, false, false, true, false},
  };
  host_forget_outputs();
  // Recorded for kOtherInput, while the rows are judged for kInput: the differing input is what
  // makes EARLIER a refusal. The same output recorded for the same input would pass.
  ASSERT_TRUE(host_record_output(kWrittenForAnother, kOtherInput));
  for (const auto& c : cases) {
    HostFoundOutput found;
    found.regular = true;
    found.length = c.length;
    // The default is a file that is neither input nor recorded; the cases below change only what
    // sets them apart.
    found.identity = kStranger;
    switch (c.found) {
      case PLAIN:
        break;
      case INPUT:
        found.identity = kInput;
        break;
      case OTHER_INPUT:
        found.identity = kOtherInput;
        break;
      case LINK_ELSEWHERE:
        // The identity stays that of the stranger, so the link does not lead to the input and is
        // refused with ELOOP.
        found.through_link = true;
        break;
      case LINK_TO_INPUT:
        found.identity = kInput;
        // A link is refused only when it leads away from the input, so this row must give the same
        // verdict as INPUT does for a sequence.
        found.through_link = true;
        break;
      case DEVICE:
        found.identity = HostFileIdentity();
        found.regular = false;
        break;
      case SHARED:
        // A second name is reason enough to refuse, whatever the length: emptying the file would
        // empty it under both names.
        found.names = 2;
        break;
      case EARLIER:
        found.identity = kWrittenForAnother;
        break;
    }
    const HostOutputRules rules = host_output_rules(c.use, kInput, &kOtherInput);
    const HostOutputVerdict verdict =
        host_judge_output(found, rules, HOST_CREATE_TRUNCATE, c.staged);
    // The row's index, for the failure message. It needs c to be a reference into cases; a copy
    // would have an unrelated address.
    const int line = static_cast<int>(&c - cases);
    EXPECT_EQ(verdict.refusal, c.refusal) << line;
    EXPECT_EQ(verdict.input, c.input) << line;
    EXPECT_EQ(verdict.replaced, c.replaced) << line;
    EXPECT_EQ(verdict.empty, c.empty) << line;
    EXPECT_EQ(verdict.record, c.record) << line;
  }
  host_forget_outputs();
}

// Judges one found file of 5 bytes twice. Created exclusively it is not to be emptied, whatever
// its length, yet the sequence use still has it recorded. Under default rules the truncating
// creation empties it, but nothing asks for a record.
TEST(HostOutputRules, AnExclusiveCreationNeverEmptiesAndNoRulesRecordNothing) {
  HostFoundOutput found;
  found.identity = kStranger;
  found.regular = true;
  found.length = 5;
  const HostOutputVerdict exclusive = host_judge_output(
      found, host_output_rules(HOST_OUTPUT_SEQUENCE, kInput), HOST_CREATE_EXCLUSIVE, false);
  EXPECT_FALSE(exclusive.empty);
  EXPECT_TRUE(exclusive.record);
  const HostOutputVerdict plain =
      host_judge_output(found, HostOutputRules(), HOST_CREATE_TRUNCATE, false);
  EXPECT_EQ(plain.refusal, 0);
  EXPECT_TRUE(plain.empty);
  EXPECT_FALSE(plain.record);
}

}  // namespace
