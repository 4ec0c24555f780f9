// Buffered file streams, the same on every platform: a 64 KiB buffer over a file of the
// system, text mode (HOST_OPEN_READ_TEXT) applied as the bytes are taken, and the chain of open
// streams that the exit writes out and closes, as a DOS program's streams are at its exit. A closed
// stream is kept for the next open, so that a batch does not allocate a buffer per file.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "host/host.h"
#include "host/host_system.h"

namespace {

constexpr std::size_t kStreamBufferSize = 64 * 1024;
// The first read of a file longer than the buffer asks only for what the caller wants,
// rounded up to this: a header or a head is read without the rest of the buffer behind it.
constexpr std::size_t kFirstReadUnit = 4096;
// Closed streams kept for reuse: a conversion holds at most four at a time (sequence in and
// out, control file in and out).
constexpr std::size_t kKeptStreams = 4;
constexpr long long kUnknownLength = -1;
// The bytes of one read and one write where the system does not copy itself.
constexpr std::size_t kTransferRunSize = 4096;
constexpr unsigned char kCarriageReturn = '\r';
constexpr unsigned char kLineFeed = '\n';
constexpr unsigned char kEndOfText = 0x1A;  // Ctrl-Z: a text file ends here
constexpr int kNoByte = -1;

}  // namespace

// A stream holds either bytes read ahead (begin..end of the buffer) or bytes waiting to be
// written (pending), never both.
struct HostStream {
  HostSystemFile file = kHostNoFile;
  HostFileIdentity identity;  // of the file opened
  bool readable = false;
  bool writable = false;
  bool text = false;
  bool failed = false;
  int error = 0;            // errno of the first failure
  bool text_ended = false;  // a Ctrl-Z was met in text mode
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t pending = 0;
  long long file_offset = 0;          // the position of the file, where the bytes read ahead end
  long long length = kUnknownLength;  // the file's length at its open, when known
  bool filled = false;                // the buffer has been filled from the file once
  HostStagedPtr staged;               // an output written beside its target, put in place
                                      // by host_stream_close alone
  HostStream* previous = nullptr;     // the chain of open streams, closed at the exit
  HostStream* next = nullptr;
  unsigned char buffer[kStreamBufferSize];
};

namespace {

HostStream* open_streams = nullptr;  // the most recently opened first
HostStream* kept_streams[kKeptStreams];
std::size_t kept_count = 0;

// A stream for a new open: a kept one, its fields set afresh (its buffer needs no clearing),
// or a new block. Null when there is no memory. Either way it passes the seam, as a heap
// block does, so that an open makes the same calls whatever ran before it.
HostStream* take_stream() {
  if (host_fault_point()) return nullptr;
  if (kept_count > 0) {
    HostStream* stream = kept_streams[--kept_count];
    stream->file = kHostNoFile;
    stream->readable = stream->writable = stream->text = false;
    stream->failed = false;
    stream->error = 0;
    stream->text_ended = false;
    stream->begin = stream->end = stream->pending = 0;
    stream->file_offset = 0;
    stream->identity = HostFileIdentity();
    stream->length = kUnknownLength;
    stream->filled = false;
    stream->staged.reset();
    stream->previous = stream->next = nullptr;
    return stream;
  }
  return new (std::nothrow) HostStream;
}

// Keeps a closed stream for the next open, or frees it when enough are kept.
void give_back_stream(HostStream* stream) {
  if (kept_count < kKeptStreams) {
    kept_streams[kept_count++] = stream;
    return;
  }
  delete stream;
}

// Marks the stream failed, keeping the errno of its first failure.
void mark_failed(HostStream* stream) {
  if (!stream->failed) stream->error = errno;
  stream->failed = true;
}

// Writes out the pending bytes; false (stream failed, bytes dropped) when a write fails.
bool write_out(HostStream* stream) {
  std::size_t offset = 0;
  while (offset < stream->pending) {
    const long count =
        host_system_write(stream->file, stream->buffer + offset, stream->pending - offset);
    if (count <= 0) {
      if (count == 0) errno = ENOSPC;
      mark_failed(stream);
      stream->pending = 0;
      return false;
    }
    offset += static_cast<std::size_t>(count);
    stream->file_offset += count;
  }
  stream->pending = 0;
  return true;
}

// Gives back the bytes read ahead, so that the file position is the stream's position.
bool drop_read_ahead(HostStream* stream) {
  const long long back = -static_cast<long long>(stream->end - stream->begin);
  // The buffer is about to hold bytes to be written: nothing read ahead stays in it.
  stream->begin = stream->end = 0;
  if (back == 0) return true;
  if (host_system_seek(stream->file, back, HOST_SEEK_CURRENT) < 0) {
    mark_failed(stream);
    return false;
  }
  stream->file_offset += back;
  return true;
}

// Fills the empty buffer for a caller that wants wanted bytes; false at the end of the file
// or on an error.
bool refill(HostStream* stream, std::size_t wanted) {
  if (stream->pending > 0 && !write_out(stream)) return false;
  std::size_t ask = kStreamBufferSize;
  if (!stream->filled && stream->length > static_cast<long long>(kStreamBufferSize) &&
      wanted < kStreamBufferSize) {
    ask = (wanted + kFirstReadUnit - 1) / kFirstReadUnit * kFirstReadUnit;
    if (ask == 0) ask = kFirstReadUnit;
  }
  stream->filled = true;
  const long count = host_system_read(stream->file, stream->buffer, ask);
  if (count < 0) mark_failed(stream);
  if (count <= 0) return false;
  stream->begin = 0;
  stream->end = static_cast<std::size_t>(count);
  stream->file_offset += count;
  return true;
}

int peek_raw(HostStream* stream) {
  if (stream->begin == stream->end && !refill(stream, 1)) return kNoByte;
  return stream->buffer[stream->begin];
}

// The next byte of the stream as the caller sees it (text mode applied); kNoByte at the end.
int next_byte(HostStream* stream) {
  if (stream->text_ended) return kNoByte;
  const int byte = peek_raw(stream);
  if (byte == kNoByte) return kNoByte;
  ++stream->begin;
  if (!stream->text) return byte;
  if (byte == kEndOfText) {
    stream->text_ended = true;
    return kNoByte;
  }
  if (byte == kCarriageReturn && peek_raw(stream) == kLineFeed) {
    ++stream->begin;
    return kLineFeed;
  }
  return byte;
}

// Writes out what the stream holds, closes and frees it; 0, or the errno of the failing
// write-out or close. A staged output is put in place only when place is set and nothing
// failed; otherwise it is removed.
int finish_stream(HostStream* stream, bool place) {
  int error = 0;
  if (stream->pending > 0 && (stream->staged == nullptr || place) && !write_out(stream)) {
    error = errno;
  }
  if (stream->failed && error == 0) error = stream->error != 0 ? stream->error : EIO;
  if (stream->staged == nullptr) {
    const int close_error = host_system_close(stream->file);
    if (error == 0) error = close_error;
  } else if (place && error == 0) {
    error = host_system_place(stream->file, stream->staged);
  } else {
    host_system_abandon(stream->file, stream->staged);
    if (error == 0) error = ECANCELED;  // released without its close: not put in place
  }
  if (stream->previous != nullptr) stream->previous->next = stream->next;
  if (stream->next != nullptr) stream->next->previous = stream->previous;
  if (open_streams == stream) open_streams = stream->next;
  give_back_stream(stream);
  return error;
}

}  // namespace

void HostStreamCloser::operator()(HostStream* stream) const {
  if (stream != nullptr) finish_stream(stream, false);
}

void host_exit(int status) {
  // An output still open is one whose song was cut short: it is not put in place.
  while (open_streams != nullptr) finish_stream(open_streams, false);
  host_system_remove_staged();
  while (kept_count > 0) delete kept_streams[--kept_count];
  host_console_flush();
  std::exit(status);
}

namespace {

// A stream over a file just opened; null (the file closed, errno ENOMEM) when there is no
// memory for it.
// A staged output (staged, when given and set) goes with it, or is removed.
HostStreamPtr wrap_stream(HostSystemFile file, const HostFileIdentity& identity, bool readable,
                          bool writable, bool text, long long length = kUnknownLength,
                          HostStagedPtr* staged = nullptr) {
  if (file == kHostNoFile) return nullptr;
  HostStream* block = take_stream();
  if (block == nullptr) {
    if (staged != nullptr && *staged != nullptr) {
      host_system_abandon(file, *staged);
    } else {
      host_system_discard(file);
    }
    errno = ENOMEM;
    return nullptr;
  }
  HostStreamPtr stream(block);
  if (staged != nullptr) stream->staged = std::move(*staged);
  stream->file = file;
  stream->identity = identity;
  stream->readable = readable;
  stream->writable = writable;
  stream->text = text;
  stream->length = length;
  stream->next = open_streams;
  if (open_streams != nullptr) open_streams->previous = stream.get();
  open_streams = stream.get();
  return stream;
}

}  // namespace

HostStreamPtr host_stream_open(const char* path, HostOpen how) {
  std::string folder;
  std::string name;
  if (!host_split_path(path, &folder, &name)) return nullptr;
  return host_stream_open_in(folder.c_str(), name.c_str(), how);
}

HostStreamPtr host_stream_open_in(const char* folder, const char* name, HostOpen how) {
  HostFileIdentity identity;
  long long length = kUnknownLength;
  const HostOutputRules no_rules;
  bool is_input = false;
  switch (how) {
    case HOST_OPEN_READ:
    case HOST_OPEN_READ_TEXT: {
      // A text is read from start to end and may come from a pipe; a binary file is
      // positioned, which only a regular file allows.
      const bool text = how == HOST_OPEN_READ_TEXT;
      const HostInputKind kind = text ? HOST_INPUT_REGULAR_OR_PIPE : HOST_INPUT_REGULAR;
      // Opened first: the length is passed on by value.
      const HostSystemFile file =
          host_system_open(folder, name, HOST_ACCESS_READ, kind, &identity, &length);
      return wrap_stream(file, identity, true, false, text, length);
    }
    case HOST_OPEN_REWRITE: {
      const HostSystemFile file = host_system_open(folder, name, HOST_ACCESS_READ_WRITE,
                                                   HOST_INPUT_REGULAR, &identity, &length);
      return wrap_stream(file, identity, true, true, false, length);
    }
    case HOST_OPEN_WRITE:
    case HOST_OPEN_WRITE_READ: {
      const bool readable = how == HOST_OPEN_WRITE_READ;
      const HostAccess access = readable ? HOST_ACCESS_READ_WRITE : HOST_ACCESS_WRITE;
      return wrap_stream(
          host_system_create(folder, name, access, HOST_CREATE_TRUNCATE, no_rules, &is_input),
          identity, readable, true, false);
    }
  }
  errno = EINVAL;
  return nullptr;
}

HostStreamPtr host_stream_open_output(const char* name, const HostStream* input, HostOutputUse use,
                                      bool* is_input, const HostFileIdentity* other_input) {
  const HostOutputRules rules = host_output_rules(use, input->identity, other_input);
  // A sequence is read and written (as HOST_OPEN_WRITE_READ or, in place, HOST_OPEN_REWRITE); a
  // control file written.
  const bool sequence = use != HOST_OUTPUT_CONTROL;
  const HostAccess access = sequence ? HOST_ACCESS_READ_WRITE : HOST_ACCESS_WRITE;
  HostStagedPtr staged;
  const HostSystemFile file =
      host_system_create("", name, access, HOST_CREATE_TRUNCATE, rules, is_input, &staged);
  return wrap_stream(file, HostFileIdentity(), sequence, true, false, kUnknownLength, &staged);
}

HostFileIdentity host_stream_identity(const HostStream* stream) {
  return stream->identity;
}

std::size_t host_stream_read(HostStream* stream, void* buffer, std::size_t length) {
  if (!stream->readable) {
    errno = EBADF;
    mark_failed(stream);
    return 0;
  }
  unsigned char* out = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  if (stream->text) {
    while (done < length) {
      const int byte = next_byte(stream);
      if (byte == kNoByte) break;
      out[done++] = static_cast<unsigned char>(byte);
    }
    return done;
  }
  while (done < length) {
    if (stream->begin == stream->end && !refill(stream, length - done)) break;
    const std::size_t part = std::min(length - done, stream->end - stream->begin);
    std::memcpy(out + done, stream->buffer + stream->begin, part);
    stream->begin += part;
    done += part;
  }
  return done;
}

std::size_t host_stream_write(HostStream* stream, const void* buffer, std::size_t length) {
  if (!stream->writable) {
    errno = EBADF;
    mark_failed(stream);
    return 0;
  }
  if (stream->failed || !drop_read_ahead(stream)) return 0;
  const unsigned char* in = static_cast<const unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < length) {
    if (stream->pending == kStreamBufferSize && !write_out(stream)) break;
    const std::size_t part = std::min(length - done, kStreamBufferSize - stream->pending);
    std::memcpy(stream->buffer + stream->pending, in + done, part);
    stream->pending += part;
    done += part;
  }
  return done;
}

bool host_stream_flush(HostStream* stream) {
  if (stream->pending > 0) write_out(stream);
  return !stream->failed;
}

bool host_stream_seek(HostStream* stream, long offset) {
  if (stream->pending > 0 && !write_out(stream)) return false;
  // A position among the bytes read ahead needs no call to the system: a conversion reads a
  // header or a head and then seeks to where that read ended. Not in text mode, whose bytes
  // do not stand one for one in the buffer.
  const long long buffer_start = stream->file_offset - static_cast<long long>(stream->end);
  if (!stream->text && stream->end > 0 && offset >= buffer_start && offset <= stream->file_offset) {
    stream->begin = static_cast<std::size_t>(offset - buffer_start);
    return true;
  }
  stream->begin = stream->end = 0;
  stream->text_ended = false;
  if (host_system_seek(stream->file, offset, HOST_SEEK_START) < 0) {
    mark_failed(stream);
    return false;
  }
  stream->file_offset = offset;
  return true;
}

bool host_stream_transfer(HostStream* input, HostStream* output) {
  if (!input->readable || !output->writable) {
    errno = EBADF;
    mark_failed(input->readable ? output : input);
    return false;
  }
  if (output->failed || !drop_read_ahead(output)) return false;
  // The bytes read ahead go first, through the output's buffer, which is then written out:
  // the files' own positions are where the system goes on.
  if (!input->text && input->end > input->begin) {
    const std::size_t ahead = input->end - input->begin;
    if (host_stream_write(output, input->buffer + input->begin, ahead) < ahead) return false;
    input->begin = input->end = 0;
  }
  if (output->pending > 0 && !write_out(output)) return false;
  if (!input->text && input->begin == input->end) {
    const long long left =
        input->length == kUnknownLength ? kHostToTheEnd : input->length - input->file_offset;
    bool at_end = false;
    const long long moved = host_system_copy_run(input->file, output->file, left, &at_end);
    input->file_offset += moved;
    output->file_offset += moved;
    // A copy that the system refused, or that failed, is taken over by read and write: they
    // tell whether the input or the output failed, and a failure that lasts fails them too.
    if (at_end) return true;
  }
  unsigned char run[kTransferRunSize];
  std::size_t got;
  while ((got = host_stream_read(input, run, sizeof run)) > 0) {
    if (host_stream_write(output, run, got) < got) return false;
  }
  return !input->failed;
}

bool host_stream_gets(HostStream* stream, char* line, int limit) {
  if (limit <= 0) return false;
  if (!stream->readable) {
    errno = EBADF;
    mark_failed(stream);
    line[0] = '\0';
    return false;
  }
  int count = 0;
  while (count < limit - 1) {
    const int byte = next_byte(stream);
    if (byte == kNoByte) break;
    line[count++] = static_cast<char>(byte);
    if (byte == kLineFeed) break;
  }
  line[count] = '\0';
  return count > 0;
}

bool host_stream_failed(const HostStream* stream) {
  return stream->failed;
}

bool host_stream_close(HostStreamPtr& stream) {
  HostStream* released = stream.release();
  if (released == nullptr) return false;
  const int error = finish_stream(released, true);
  if (error == 0) return true;
  errno = error;
  return false;
}
