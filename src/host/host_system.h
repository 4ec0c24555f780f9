// The system primitives under the portable part of the host layer, for the files of host/
// only. The buffered streams, the low-level handles, the console's buffering, the heap, the
// fault seam and wildcard matching are written once over these primitives; each platform
// implements the primitives (host-posix-*.cc) and, beside them, the operations of host.h that
// are its own: paths, directory search, environment and text.
//
// Every primitive that asks the system for something passes host_fault_point first, once per
// call that it makes, so that a test can make any one of them fail; the counts of the fault
// tests depend on these passes. A failing primitive leaves errno set.
#ifndef KAVO_HOST_HOST_SYSTEM_H_
#define KAVO_HOST_HOST_SYSTEM_H_

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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

// What a file opened as an input may be. The files of songs are positioned as they are read,
// which only a regular file allows; a text read from start to end may come from a pipe.
enum HostInputKind { HOST_INPUT_REGULAR, HOST_INPUT_REGULAR_OR_PIPE };

// Errors of the checks of an open, as errno values.
constexpr int kHostNotRegular = EINVAL;     // a device, a FIFO, a socket where a file is wanted
constexpr int kHostOtherLinks = EMLINK;     // an output that other names share (a hard link)
constexpr int kHostIsInput = EBUSY;         // an output that is the input it is made from
constexpr int kHostWrittenBefore = EEXIST;  // an output that this run has written already
constexpr int kHostIsConsole = EBUSY;       // a file that standard output or error goes to

// How an output open treats what it finds.
struct HostOutputRules {
  const HostFileIdentity* input = nullptr;  // the open input the output is made from, if any
  bool input_allowed = false;  // the output may be that input: it is then opened without
                               // being emptied; otherwise it is refused (kHostIsInput)
  bool once = false;           // a file opened under this rule earlier in the run for another
                               // input is refused (kHostWrittenBefore); this one is recorded
                               // (needs input)
  bool input_written = true;   // the input, when found, is to be written (in place) and so
                               // falls under once; otherwise it is left alone and unrecorded
  const HostFileIdentity* other_input = nullptr;  // another input of the same operation, which
                                                  // the output may never be (kHostIsInput)
};

// An output written beside its target: a new file of its own, whose name begins with "." and
// says what it is (the search never finds it), put in place by one rename once it is whole.
// A run cut short leaves the target as it was. Each platform's own.
struct HostStagedOutput;
struct HostStagedOutputDeleter {
  void operator()(HostStagedOutput* staged) const;  // removes the new file
};
using HostStagedPtr = std::unique_ptr<HostStagedOutput, HostStagedOutputDeleter>;

// Opens the existing file name of folder for reading (or reading and writing), never
// blocking: folder in DOS terms ("" the current one), name one component as it stands, each
// found whatever its case with the spelling given first. The file must be of kind (EISDIR for
// a folder, kHostNotRegular for any other) and not the file that standard output or standard
// error leads to (kHostIsConsole), whose identities are taken at the first open of the run;
// *identity receives its identity and *length, when given, its length. kHostNoFile on
// failure.
HostSystemFile host_system_open(const char* folder, const char* name, HostAccess access,
                                HostInputKind kind, HostFileIdentity* identity,
                                long long* length = nullptr);
// Opens name of folder for writing (access HOST_ACCESS_WRITE or HOST_ACCESS_READ_WRITE),
// never blocking and never through a symbolic link: a new file is made with read and write
// permission, an existing one must be a regular file with no other name (kHostOtherLinks),
// and it is emptied, or refused as how says, only once every check of rules has passed. A
// symbolic link is refused (ELOOP) unless rules allow the input and it leads to the input.
// *is_input tells whether the file opened is the input (left as it is). kHostNoFile on
// failure.
//
// With staged, an output that is not the input is not opened itself: the checks are made on
// the existing target, then a new file is made beside it and opened, which *staged describes
// (null when the input itself was opened). Nothing on disk changes until host_system_place;
// a file of the run's record (rules.once) is recorded then.
HostSystemFile host_system_create(const char* folder, const char* name, HostAccess access,
                                  HostCreate how, const HostOutputRules& rules, bool* is_input,
                                  HostStagedPtr* staged = nullptr);
// Puts a staged output in place: its file is closed, gets the permissions of the file that it
// replaces, and is renamed onto the target (the name as it stands on disk). 0, or the errno of
// the failing step, the new file then removed and the target left as it was. The file and
// staged are released in every case.
int host_system_place(HostSystemFile file, HostStagedPtr& staged);
// Closes the file of a staged output and removes it, without the fault seam: the target
// stays as it was.
void host_system_abandon(HostSystemFile file, HostStagedPtr& staged);
// Removes the new files of the outputs still staged, for an exit in the middle of a song. The
// same is done by a handler of the signals that end a run from outside (SIGINT, SIGTERM,
// SIGHUP; a console's Ctrl-C or close on Windows), which then ends the process as the signal
// would have.
void host_system_remove_staged();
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
// Copies by host_system_copy from the position of from to that of to, call after call, up to
// length bytes (kHostToTheEnd: to the end of from), at most kHostLargestCopy a call: the
// count moved, both positions moved on. *at_end, when given, tells whether it stopped at the
// end of from or of length; otherwise the system refused or failed, and read and write are to
// take over from there.
constexpr long long kHostToTheEnd = -1;
// The most that one copy inside the system is asked to move: within what one call can do.
constexpr long long kHostLargestCopy = 1LL << 30;
long long host_system_copy_run(HostSystemFile from, HostSystemFile to, long long length,
                               bool* at_end = nullptr);
// Closes the file: 0 or the errno of the failing close. The file is released in every case,
// an injected failure included.
int host_system_close(HostSystemFile file);
// Closes a file given up before any use (its wrapper could not be allocated), without the
// fault seam and without a report.
void host_system_discard(HostSystemFile file);

// Splits a path at its last folder separator ("\\" or "/", not ":", a byte of a name on POSIX
// systems): the folder, with that separator, and the name after it. False (errno ENOMEM) when there
// is no memory for them.
bool host_split_path(const char* path, std::string* folder, std::string* name);

// ---- The rules of outputs, the same on every platform ----

// The rules of an output made from input for use, never other_input when given.
HostOutputRules host_output_rules(HostOutputUse use, const HostFileIdentity& input,
                                  const HostFileIdentity* other_input = nullptr);
// Whether an output opened under rules, other than its input, falls under the run's record.
bool host_output_recorded_by(const HostOutputRules& rules);

// What an open for writing found standing at an output's name, as the platform tells it.
struct HostFoundOutput {
  HostFileIdentity identity;  // none for a file that is not a regular one
  bool regular = false;       // a regular file (on Windows a disk file)
  bool through_link = false;  // opened through a symbolic link (a reparse point on Windows)
  unsigned long names = 1;    // its names (hard links)
  long long length = 0;       // in bytes
};

// What the rules decide about a file found at an output's name.
struct HostOutputVerdict {
  int refusal = 0;        // 0, or the error that refuses the file
  bool input = false;     // it is the input, which is opened as it stands
  bool replaced = false;  // it is only examined: a new file is staged to replace it
  bool empty = false;     // to be emptied before it is written
  bool record = false;    // to be recorded as an output of the run once it is open
};

// Judges found under rules, for an open as how says, staged or not.
HostOutputVerdict host_judge_output(const HostFoundOutput& found, const HostOutputRules& rules,
                                    HostCreate how, bool staged);

// ---- Outputs of the run ----

// Whether the file output has been recorded as an output of the run for another input than
// input.
bool host_output_recorded(const HostFileIdentity& output, const HostFileIdentity& input);
// Records output as made for input; false (errno ENOMEM) when there is no memory for it.
bool host_record_output(const HostFileIdentity& output, const HostFileIdentity& input);

// ---- Directory search ----

// A file that a search found: its name as it stands on disk and its size, where the listing
// told it.
struct HostMatch {
  std::string name;
  std::int64_t size = 0;
};

// The state of a search between its calls, the same on every platform.
struct HostSearch {
  std::string folder;              // the pattern's folder, as the platform reaches it
  std::vector<HostMatch> matches;  // in byte order of their names
  std::size_t next = 0;            // the next match to look at
};

// Ends a search: error is 0 at the end of the matches, else the errno that cut it short.
// False, which the search then gives.
bool host_end_search(HostFindData* data, int error);

// ---- Console ----

// Writes all bytes to a console stream, unbuffered; false when a write fails. A reader that
// went away (a closed pipe) is a failed write, not the end of the process. No fault seam.
bool host_system_console_write(HostConsole console, const char* bytes, std::size_t length);
// Whether a console stream is a terminal (a console window on Windows), not a file or a
// pipe. No fault seam.
bool host_system_console_is_terminal(HostConsole console);
// The identity of the file that a console stream leads to, where it has one to compare (on
// Windows a disk file only); false otherwise. No fault seam.
bool host_system_console_identity(HostConsole console, HostFileIdentity* identity);
// Whether identity is that of the file that standard output or standard error leads to:
// read, it would give the program's own output back (a pipe that never ends while the
// program waits on it, a log being written). The identities are taken once, at the first
// call of the run, without the fault seam, so that every open makes the calls it made before.
bool host_is_console_file(const HostFileIdentity& identity);
// Whether standard output and standard error lead to one place such that bytes written to
// either arrive in the order written: one open file, one pipe, socket or device, or one
// file that both append to. Standard error's bytes may then wait in standard output's
// buffer behind what is there, which changes nothing that arrives.
bool host_system_console_shared();

#endif  // KAVO_HOST_HOST_SYSTEM_H_
