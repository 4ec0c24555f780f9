// The system primitives under the portable part of the host layer, for the files of host/
// only. The buffered streams, the low-level handles, the console's buffering, the heap, the
// fault seam and wildcard matching are written once over these primitives; each platform
// implements the primitives (host-posix-*.cc) and, beside them, the operations of host.h that
// are its own: absolute paths and same-file, directory search, environment and text.
//
// Every primitive that asks the system for something passes host_fault_point first, once per
// call that it makes, so that a test can make any one of them fail; the counts of the fault
// tests depend on these passes. A failing primitive leaves errno set.
#ifndef KAVO_HOST_HOST_SYSTEM_H_
#define KAVO_HOST_HOST_SYSTEM_H_

#include <cstddef>
#include <cstdint>

#include "host/host.h"

// Called before each call to the system: true (errno set) when this call is to fail.
bool host_fault_point();

// ---- Files ----

// A file opened on the system: a POSIX descriptor, or a Windows HANDLE held as an integer.
using HostSystemFile = std::intptr_t;
// No file: -1, which is no descriptor and is INVALID_HANDLE_VALUE.
constexpr HostSystemFile kHostNoFile = -1;

enum HostAccess { HOST_ACCESS_READ, HOST_ACCESS_WRITE, HOST_ACCESS_READ_WRITE };
enum HostSeekFrom { HOST_SEEK_START, HOST_SEEK_CURRENT };

// What the open of a file learns of it anyway: its length and its identity.
struct HostFileFacts {
  bool known = false;
  long long length = -1;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
};

// Opens an existing file (path in DOS terms, found whatever its case); kHostNoFile on failure,
// EISDIR for a folder, which DOS does not open as a file. *facts, when given, receives what
// the open examined of the file.
HostSystemFile host_system_open(const char* path, HostAccess access,
                                HostFileFacts* facts = nullptr);
// Opens a file for writing (access HOST_ACCESS_WRITE or HOST_ACCESS_READ_WRITE), made when it
// is missing and, when present, emptied or refused as how says; with read and write
// permission. A file whose name matches ignoring case is the one opened; a new one gets the
// name as given. kHostNoFile on failure.
HostSystemFile host_system_create(const char* path, HostAccess access, HostCreate how);
// Reads up to length bytes: the count, 0 at the end, -1 on failure. An interrupted call is
// made again.
long host_system_read(HostSystemFile file, void* buffer, std::size_t length);
// Writes up to length bytes: the count stored, -1 on failure. An interrupted call is made
// again.
long host_system_write(HostSystemFile file, const void* buffer, std::size_t length);
// Moves the file position by offset from the start or from where it stands: the new
// position, or -1 on failure.
long long host_system_seek(HostSystemFile file, long long offset, HostSeekFrom from);
// Length of the file in bytes; -1 on failure.
long long host_system_length(HostSystemFile file);
// Copies up to length bytes from the position of from to the position of to without passing
// them through the process, both positions moved on: the count, 0 at the end of from, -1 on
// failure. A failure leaves both positions as they were, so read and write can take over;
// where the system cannot copy at all (no such call, other file systems), it says so once
// and later calls fail at once, without a call of the system.
long long host_system_copy(HostSystemFile from, HostSystemFile to, long long length);
// Closes the file: 0 or the errno of the failing close. The file is released in every case,
// an injected failure included.
int host_system_close(HostSystemFile file);
// Closes a file given up before any use (its wrapper could not be allocated), without the
// fault seam and without a report.
void host_system_discard(HostSystemFile file);

// What the open of a stream learnt of its file (known false when nothing).
const HostFileFacts* host_stream_facts(const HostStream* stream);

// ---- Console ----

// Writes all bytes to a console stream, unbuffered; false when a write fails. A reader that
// went away (a closed pipe) is a failed write, not the end of the process. No fault seam.
bool host_system_console_write(HostConsole console, const char* bytes, std::size_t length);
// Whether standard output is a terminal, which gets every write at once.
bool host_system_console_is_terminal();

#endif  // KAVO_HOST_HOST_SYSTEM_H_
