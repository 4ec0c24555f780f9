// Tests of the heap.
#include <gtest/gtest.h>

#include <cerrno>

#include "host/host.h"
#include "host/host_testing.h"
#include "test_support.h"

namespace {

// Steers the halving search by making chosen allocations fail, so that each result follows from
// the fault and the limit alone.
TEST(HostHeap, LargestFreeBlockHalvesUntilAnAllocationSucceeds) {
  constexpr std::size_t kLimit = 1 << 20;
  struct Case {
    long nth;
    bool from_then_on;
    std::size_t limit;
    std::size_t largest;
  };
  // From 1500 one failure ends the search, as 750 is below the smallest trial of 1024. A fault on
  // call 2 is not reached when call 1 succeeds.
  const Case cases[] = {
      {0, false, kLimit, kLimit}, {1, false, kLimit, kLimit / 2},
      {2, false, kLimit, kLimit}, {1, true, kLimit, 0},
      {1, false, 1500, 0},        {0, false, 0, 0},
  };
  for (const Case& c : cases) {
    host_inject_fault(c.nth, ENOMEM, c.from_then_on);
    EXPECT_EQ(host_largest_free_block(c.limit), c.largest) << c.nth << " " << c.limit;
  }
  host_inject_fault(0, 0, false);
  HostBlockPtr block(static_cast<unsigned char*>(host_allocate(16)));
  EXPECT_NE(block, nullptr);
}

}  // namespace
