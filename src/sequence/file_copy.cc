// The plain copy of a file through unbuffered handles, refused onto the file itself.
#include "sequence/file_copy.h"

#include <cerrno>
#include <cstring>

#include "base/op_result.h"
#include "host/host.h"
#include "util/path.h"

namespace {

// The largest chunk that one read and one write move.
constexpr std::size_t kLargestCopyChunk = 0xFF00;

// Stores all length bytes; a short write goes on with the rest, so that a full disk shows
// in the next write. 0, or the errno of the failing write.
int write_all(HostHandle* target, const unsigned char* bytes, std::size_t length) {
  while (length > 0) {
    long stored = host_handle_write(target, bytes, length);
    if (stored < 0) return errno;
    // A write that stores nothing without an error means the disk is full.
    if (stored == 0) return ENOSPC;
    bytes += stored;
    length -= static_cast<std::size_t>(stored);
  }
  return 0;
}

// The copy itself; *error receives the errno of a failure.
OpResult copy_between(const char* source_folder, const char* source_name, const char* target_folder,
                      const char* target_name, int* error) {
  HostHandlePtr source = host_handle_open_read_in(source_folder, source_name);
  if (!source) {
    *error = errno;
    return {OP_NOT_FOUND, OP_FILE_INPUT};
  }

  // Whether the target is the source is told by the identities of the opened files; the
  // source itself is left as it is, never emptied. A target that must not be written is
  // refused by its open.
  bool is_source = false;
  HostHandlePtr target = host_handle_open_output(target_folder, target_name, source.get(),
                                                 HOST_OUTPUT_COPY, &is_source);
  if (!target) {
    *error = errno;
    return {OP_CANNOT_OPEN, OP_FILE_OUTPUT};
  }
  if (is_source) return {OP_SAME_FILE, OP_FILE_OUTPUT};

  long long length = host_handle_length(source.get());
  if (length < 0) {
    *error = errno;
    return {OP_SHORT_FILE, OP_FILE_INPUT};
  }
  // The end is told by the length: an end-of-file test that fails would end the copy short
  // without an error.
  // The system copies the bytes itself where it can. Where it refuses, or fails, read and
  // write take over from where it stopped; a failure that lasts fails them too, with its
  // errno.
  long long copied = host_handle_copy(source.get(), target.get(), length);
  if (copied < length) {
    std::size_t chunk = length - copied < static_cast<long long>(kLargestCopyChunk)
                            ? static_cast<std::size_t>(length - copied)
                            : kLargestCopyChunk;
    HostBlockPtr buffer(static_cast<unsigned char*>(host_allocate(chunk)));
    if (!buffer) {
      chunk = host_largest_free_block(chunk);
      if (chunk != 0) buffer.reset(static_cast<unsigned char*>(host_allocate(chunk)));
      if (!buffer) {
        *error = ENOMEM;
        return {OP_CANNOT_WRITE, OP_FILE_OUTPUT};
      }
    }
    while (copied < length) {
      long got = host_handle_read(source.get(), buffer.get(), chunk);
      if (got < 0) {
        *error = errno;
        return {OP_SHORT_FILE, OP_FILE_INPUT};
      }
      if (got == 0) break;  // the source shrank while it was copied
      *error = write_all(target.get(), buffer.get(), static_cast<std::size_t>(got));
      if (*error != 0) return {OP_CANNOT_WRITE, OP_FILE_OUTPUT};
      copied += got;
    }
  }

  host_handle_close(source);
  *error = host_handle_close(target);
  if (*error != 0) return {OP_CANNOT_WRITE, OP_FILE_OUTPUT};
  return kOpDone;
}

}  // namespace

OpResult copy_file(const char* source_path, const char* target_path) {
  char source_folder[kNameSize];
  char source_name[kNameSize];
  char target_folder[kNameSize];
  char target_name[kNameSize];
  // A path longer than a path buffer fails as its open would.
  if (std::strlen(source_path) >= kNameSize) {
    errno = ENAMETOOLONG;
    return {OP_NOT_FOUND, OP_FILE_INPUT};
  }
  if (std::strlen(target_path) >= kNameSize) {
    errno = ENAMETOOLONG;
    return {OP_CANNOT_OPEN, OP_FILE_OUTPUT};
  }
  split_path(source_path, source_folder, source_name);
  split_path(target_path, target_folder, target_name);
  return copy_file_in(source_folder, source_name, target_folder, target_name);
}

OpResult copy_file_in(const char* source_folder, const char* source_name, const char* target_folder,
                      const char* target_name) {
  int error = 0;
  const OpResult result =
      copy_between(source_folder, source_name, target_folder, target_name, &error);
  // Set once the handles are closed, whose closes may set errno of their own.
  errno = error;
  return result;
}
