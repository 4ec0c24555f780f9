// Low-level (unbuffered) file handles, the same on every platform: each call is one call of
// the system.
#include <cerrno>
#include <new>

#include "host/host.h"
#include "host/host_system.h"

struct HostHandle {
  HostSystemFile file = kHostNoFile;
};

void HostHandleCloser::operator()(HostHandle* handle) const {
  if (handle == nullptr) return;
  host_system_close(handle->file);
  delete handle;
}

namespace {

// A handle for file; null (file closed, errno ENOMEM) when there is no memory for it.
HostHandlePtr wrap_handle(HostSystemFile file) {
  if (file == kHostNoFile) return nullptr;
  HostHandlePtr handle(new (std::nothrow) HostHandle);
  if (!handle) {
    host_system_discard(file);
    errno = ENOMEM;
    return nullptr;
  }
  handle->file = file;
  return handle;
}

}  // namespace

HostHandlePtr host_handle_open_read(const char* path) {
  return wrap_handle(host_system_open(path, HOST_ACCESS_READ));
}

HostHandlePtr host_handle_create(const char* path, HostCreate how) {
  return wrap_handle(host_system_create(path, HOST_ACCESS_WRITE, how));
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

bool host_handle_at_end(HostHandle* handle) {
  const long long position = host_system_seek(handle->file, 0, HOST_SEEK_CURRENT);
  if (position < 0) return true;
  const long long length = host_handle_length(handle);
  return length < 0 || position >= length;
}

long long host_handle_copy(HostHandle* source, HostHandle* target, long long length) {
  return host_system_copy(source->file, target->file, length);
}

int host_handle_close(HostHandlePtr& handle) {
  HostHandle* released = handle.release();
  if (released == nullptr) return EBADF;
  const int error = host_system_close(released->file);
  delete released;
  return error;
}
