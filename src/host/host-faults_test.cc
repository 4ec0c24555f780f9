// Tests of the fault seam.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/host_testing.h"
#include "test_support.h"

namespace {

TEST(HostFaultSeam, FailsTheNthCallOnceOrFromThenOn) {
  struct Case {
    long nth;
    bool from_then_on;
    std::vector<bool> fails;
  };
  const Case cases[] = {
      {0, false, {false, false, false, false}},
      {2, false, {false, true, false, false}},
      {2, true, {false, true, true, true}},
      {5, true, {false, false, false, false}},
  };
  for (const Case& c : cases) {
    host_inject_fault(c.nth, EIO, c.from_then_on);
    for (std::size_t call = 0; call < c.fails.size(); ++call) {
      errno = 0;
      void* block = host_allocate(8);
      EXPECT_EQ(block == nullptr, c.fails[call]) << c.nth << " call " << call + 1;
      if (block == nullptr) {
        EXPECT_EQ(errno, EIO);
      }
      host_release(block);
    }
    EXPECT_EQ(host_fault_calls(), static_cast<long>(c.fails.size()));
  }
  host_inject_fault(0, 0, false);
}

// Reads a sequence by another case than its name on disk and writes a new file beside it,
// as the conversion does; true when every step reported success.
bool copy_through_streams() {
  HostStreamPtr in = host_stream_open("SONG.RCP", HOST_OPEN_READ);
  if (!in) return false;
  HostStreamPtr out = host_stream_open("SONG.110", HOST_OPEN_WRITE);
  if (!out) return false;
  bool ok = true;
  char part[4096];
  std::size_t count;
  while ((count = host_stream_read(in.get(), part, sizeof part)) > 0) {
    ok = host_stream_write(out.get(), part, count) == count && ok;
  }
  ok = !host_stream_failed(in.get()) && ok;
  ok = host_stream_close(in) && ok;
  return host_stream_close(out) && ok;
}

TEST(HostFaultSeam, NoFailingCallGoesUnnoticed) {
  std::string content(150000, '\0');
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i % 253);
  long calls = 0;
  {
    ScopedTempDir temp;
    write_file("song.rcp", content);
    host_inject_fault(0, 0, false);
    ASSERT_TRUE(copy_through_streams());
    calls = host_fault_calls();
  }
  for (const bool from_then_on : {false, true}) {
    for (long nth = 1; nth <= calls; ++nth) {
      ScopedTempDir temp;  // a new folder each time, so every run reads its listing
      write_file("song.rcp", content);
      host_inject_fault(nth, EIO, from_then_on);
      const bool ok = copy_through_streams();
      host_inject_fault(0, 0, false);
      // A failure may go unreported only where it does no harm.
      if (ok) {
        EXPECT_EQ(read_text("SONG.110"), content) << nth << " " << from_then_on;
      }
    }
  }
}

}  // namespace
