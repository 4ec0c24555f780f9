// Helpers of the host layer's tests: whole files through streams and handles, searches, and
// runs in a child process (POSIX).
#ifndef KAVO_HOST_HOST_TEST_SUPPORT_H_
#define KAVO_HOST_HOST_TEST_SUPPORT_H_

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/host_testing.h"
#include "test_support.h"

// The whole content of a file read through a host stream; "<none>" when it does not open.
inline std::string read_stream(const std::string& path, HostOpen how = HOST_OPEN_READ) {
  HostStreamPtr stream = host_stream_open(path.c_str(), how);
  if (!stream) return "<none>";
  std::string content;
  char part[7];  // an odd size, so that reads straddle the stream's blocks
  std::size_t count;
  while ((count = host_stream_read(stream.get(), part, sizeof part)) > 0) {
    content.append(part, count);
  }
  host_stream_close(stream);
  return content;
}

// The whole content of a file read through a low-level handle; "<none>" when it does not
// open.
inline std::string read_handle(const std::string& path) {
  HostHandlePtr handle = host_handle_open_read(path.c_str());
  if (!handle) return "<none>";
  std::string content;
  char part[64];
  long count;
  while ((count = host_handle_read(handle.get(), part, sizeof part)) > 0) {
    content.append(part, static_cast<std::size_t>(count));
  }
  host_handle_close(handle);
  return content;
}

inline bool write_stream(const std::string& path, HostOpen how, const std::string& content) {
  HostStreamPtr stream = host_stream_open(path.c_str(), how);
  if (!stream) return false;
  const bool written =
      host_stream_write(stream.get(), content.data(), content.size()) == content.size();
  return host_stream_close(stream) && written;
}

inline void make_symlink(const std::string& target, const std::string& path) {
  ASSERT_TRUE(make_symbolic_link(target, path)) << path;
}

// Every match of a search as "name:size", in the order found.
inline std::vector<std::string> search(const std::string& pattern) {
  std::vector<std::string> found;
  HostFindData data;
  for (bool more = host_find_first(pattern.c_str(), &data); more; more = host_find_next(&data)) {
    found.push_back(std::string(data.name) + ":" + std::to_string(data.size));
  }
  EXPECT_EQ(data.state, nullptr) << "the state is released after the last match";
  return found;
}

#ifndef _WIN32
// Runs body in a child process whose standard output and error both go into one pipe;
// returns what arrived there and sets *status to the child's exit status.
template <typename Body>
inline std::string run_in_child(Body body, int* status) {
  int channel[2];
  if (pipe(channel) != 0) return "<no pipe>";
  std::fflush(nullptr);  // so that the child does not write the parent's buffers again
  const pid_t child = fork();
  if (child == 0) {
    dup2(channel[1], 1);
    dup2(channel[1], 2);
    close(channel[0]);
    close(channel[1]);
    body();
    _exit(0);
  }
  close(channel[1]);
  std::string received;
  char part[256];
  ssize_t count;
  while ((count = read(channel[0], part, sizeof part)) != 0) {
    if (count > 0) received.append(part, static_cast<std::size_t>(count));
    if (count < 0 && errno != EINTR) break;
  }
  close(channel[0]);
  int raw = 0;
  waitpid(child, &raw, 0);
  *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return received;
}
#endif  // _WIN32

#endif  // KAVO_HOST_HOST_TEST_SUPPORT_H_
