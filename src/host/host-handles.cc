// Low-level (unbuffered) file handles, the same on every platform: each call is one call of
// the system.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "host/host.h"
#include "host/host_system.h"
#include "util/path.h"

// Wraps a system file in an owned handle and forwards reads, writes, lengths and copies to the
// host_system calls, whose errors pass through as they are. Opens by path are split into folder
// and name first, and wrap_handle then turns the file into a handle. An output may carry a staged
// file: host_handle_close puts it in place, while letting the pointer go runs the deleter, which
// abandons it. Whoever wants the output kept must therefore close it and look at the error
// returned.
struct HostHandle {
  HostSystemFile file = kHostNoFile;
  HostFileIdentity identity;  // of the file opened for reading
  HostStagedPtr staged;       // an output put in place by host_handle_close alone
};

// A handle released without its close is an output cut short: it is not put in place.
void HostHandleCloser::operator()(HostHandle* handle) const {
  if (handle == nullptr) return;
  if (handle->staged != nullptr) {
    host_system_abandon(handle->file, handle->staged);
  } else {
    host_system_close(handle->file);
  }
  delete handle;
}

namespace {

// A handle for file, with its staged output when there is one; null (file closed, a staged
// output removed, errno ENOMEM) when there is no memory for it.
HostHandlePtr wrap_handle(HostSystemFile file, const HostFileIdentity& identity = {},
                          HostStagedPtr* staged = nullptr) {
  // Nothing is called before this return, so errno still tells why the open failed.
  if (file == kHostNoFile) return nullptr;
  HostHandlePtr handle(new (std::nothrow) HostHandle);
  if (!handle) {
    if (staged != nullptr && *staged != nullptr) {
      host_system_abandon(file, *staged);
    } else {
      host_system_discard(file);
    }
    // Set last, because closing or removing the file above may change errno.
    errno = ENOMEM;
    return nullptr;
  }
  handle->file = file;
  handle->identity = identity;
  // Stays null when the file opened turned out to be the input itself; the close is then a plain
  // one.
  if (staged != nullptr) handle->staged = std::move(*staged);
  return handle;
}

}  // namespace

bool host_split_path(const char* path, std::string* folder, std::string* name) {
  try {
    // With "/" as the separator, "songs/a.rcp" gives "songs/" and "a.rcp", and "a.rcp" gives an
    // empty folder. A path that ends in a separator gives an empty name.
    const char* last = path + std::strlen(path);
    while (last > path && !is_folder_separator(last[-1])) --last;
    folder->assign(path, last);
    name->assign(last);
    return true;
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    return false;
  }
}

HostHandlePtr host_handle_open_read(const char* path) {
  std::string folder;
  std::string name;
  if (!host_split_path(path, &folder, &name)) return nullptr;
  return host_handle_open_read_in(folder.c_str(), name.c_str());
}

HostHandlePtr host_handle_open_read_in(const char* folder, const char* name) {
  HostFileIdentity identity;
  const HostSystemFile file =
      host_system_open(folder, name, HOST_ACCESS_READ, HOST_INPUT_REGULAR, &identity);
  return wrap_handle(file, identity);
}

HostHandlePtr host_handle_create(const char* path, HostCreate how) {
  std::string folder;
  std::string name;
  if (!host_split_path(path, &folder, &name)) return nullptr;
  // Asked for by the call but not passed on: this creation names no input.
  bool is_input = false;
  return wrap_handle(host_system_create(folder.c_str(), name.c_str(), HOST_ACCESS_WRITE, how,
                                        HostOutputRules(), &is_input));
}

HostHandlePtr host_handle_open_output(const char* folder, const char* name, const HostHandle* input,
                                      HostOutputUse use, bool* is_input) {
  // The rules keep a pointer to the input's identity, so input must be non-null and stay open
  // until the creation returns.
  const HostOutputRules rules = host_output_rules(use, input->identity);
  HostStagedPtr staged;
  const HostSystemFile file = host_system_create(folder, name, HOST_ACCESS_WRITE,
                                                 HOST_CREATE_TRUNCATE, rules, is_input, &staged);
  return wrap_handle(file, HostFileIdentity(), &staged);
}

long host_handle_read(HostHandle* handle, void* buffer, std::size_t length) {
  return host_system_read(handle->file, buffer, length);
}

long host_handle_write(HostHandle* handle, const void* buffer, std::size_t length) {
  return host_system_write(handle->file, buffer, length);
}

long long host_handle_length(HostHandle* handle) {
  return host_system_length(handle->file);
}

// Copies in steps of at most kHostLargestCopy and returns the bytes moved, even when a later step
// fails; at_end tells the two outcomes apart. For length 10, steps of 6 and 4 return 10 with
// at_end true; a refusal after the 6 returns 6 with at_end false.
long long host_system_copy_run(HostSystemFile from, HostSystemFile to, long long length,
                               bool* at_end) {
  long long moved = 0;
  bool ended = false;
  while (!ended) {
    long long wanted = kHostLargestCopy;
    if (length != kHostToTheEnd) {
      wanted = std::min(wanted, length - moved);
      if (wanted <= 0) {
        ended = true;
        break;
      }
    }
    const long long count = host_system_copy(from, to, wanted);
    if (count < 0) break;
    ended = count == 0;
    moved += count;
  }
  if (at_end != nullptr) *at_end = ended;
  return moved;
}

long long host_handle_copy(HostHandle* source, HostHandle* target, long long length) {
  return host_system_copy_run(source->file, target->file, length);
}

int host_handle_close(HostHandlePtr& handle) {
  // Taken out of the pointer first, so that the deleter cannot close the file a second time; the
  // caller's handle is null whatever the result.
  HostHandle* released = handle.release();
  if (released == nullptr) return EBADF;
  const int error = released->staged != nullptr
                        ? host_system_place(released->file, released->staged)
                        : host_system_close(released->file);
  delete released;
  return error;
}
