// Tests of low-level handles.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "host/host.h"
#include "test_support.h"

namespace {

// Takes one handle variable through real files in a temporary folder: reading to the end, lengths,
// a missing file and both ways of creating. The order matters, since the target.bin made first is
// what the later exclusive and truncating creations meet.
TEST(HostHandle, ReadsToTheEndAndKnowsTheLength) {
  ScopedTempDir temp;
  write_file("source.bin", std::string(1000, 's'));
  write_file("empty.bin", std::string());
  // Spelt in another case than on disk, so the open also has to find the case variant.
  HostHandlePtr handle = host_handle_open_read("SOURCE.BIN");
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(host_handle_length(handle.get()), 1000);
  char buffer[600];
  EXPECT_EQ(host_handle_read(handle.get(), buffer, sizeof buffer), 600);
  EXPECT_EQ(host_handle_read(handle.get(), buffer, sizeof buffer), 400);
  EXPECT_EQ(host_handle_read(handle.get(), buffer, sizeof buffer), 0);
  EXPECT_EQ(host_handle_close(handle), 0);
  EXPECT_EQ(handle, nullptr);

  handle = host_handle_open_read("empty.bin");
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(host_handle_length(handle.get()), 0);

  errno = 0;
  EXPECT_EQ(host_handle_open_read("missing.bin"), nullptr);
  EXPECT_EQ(errno, ENOENT);

  handle = host_handle_create("target.bin", HOST_CREATE_EXCLUSIVE);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(host_handle_write(handle.get(), "abc", 3), 3);
  EXPECT_EQ(host_handle_close(handle), 0);
  struct stat status;
  ASSERT_EQ(stat("target.bin", &status), 0);
  // The mask can only be read by setting it, so it is put back at once. A mask of 022 gives 0644.
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask);
  errno = 0;
  EXPECT_EQ(host_handle_create("target.bin", HOST_CREATE_EXCLUSIVE), nullptr);
  EXPECT_EQ(errno, EEXIST);
  handle = host_handle_create("target.bin", HOST_CREATE_TRUNCATE);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(host_handle_close(handle), 0);
  EXPECT_EQ(read_text("target.bin"), "");
}

}  // namespace
