// Everything that touches the operating system: console, files, directory search, paths,
// heap and exit. The program speaks in DOS terms (separators "\", "/" and ":", names in any
// case); this layer maps them onto the system it runs on. The streams, handles, console,
// heap, wildcards, the rules of outputs and the state of a search are written once
// (host-*.cc) over a few system primitives (host_system.h); the primitives, paths, search,
// start and text are each platform's own (host-posix-*.cc, host-windows-*.cc).
//
// Every operation that reaches the system passes the fault seam first, so that a test can
// make the N-th such call fail with a chosen errno (host_testing.h).
#ifndef KAVO_HOST_HOST_H_
#define KAVO_HOST_HOST_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "util/path.h"
#include "util/printf_format.h"

// Size of every buffer that holds a name or a path, terminator included: the program's own
// path buffers (kNameSize), as long as the system's paths.
constexpr std::size_t kHostPathSize = kNameSize;

// The identity of an open file (device and inode, or volume and file index): two opens of
// one file have the same identity, whatever names led to it.
struct HostFileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const HostFileIdentity& other) const {
    return device == other.device && inode == other.inode;
  }
};

// ---- Start ----

// The first call of the program. Every one of standard input, output and error that is not
// open is opened on the null device, so that no file opened later takes its descriptor and
// receives the console's text; a write past the limit of a file's size fails (EFBIG) instead
// of ending the process. When this cannot be done the process ends with status 1 before it
// has touched anything.
void host_start();

// Grows the stack to the program's need now, while the address space has room for it: under
// a limit of the address space (ulimit -v) a stack that grows later finds none, and the
// process would die of a signal where a heap that runs out is a report. False when there is
// no room now.
bool host_reserve_stack();

// ---- Console ----

enum HostConsole { HOST_STDOUT, HOST_STDERR };

// Writes bytes to a console stream. Standard output is buffered; it is flushed before
// anything goes to standard error, so messages and colour escapes keep their order.
void host_console_write(HostConsole console, const char* bytes, std::size_t length);
// printf-style output to a console stream.
void host_console_printf(HostConsole console, const char* format, ...) KAVO_PRINTF_FORMAT(2, 3);
// Tells the console the charset of the texts that the program writes (UTF-8, else
// Shift-JIS), for a console that takes characters rather than bytes (a Windows console).
void host_console_charset(bool utf8);
// Whether a console stream is a terminal (a console window on Windows) rather than a file
// or a pipe.
bool host_console_is_terminal(HostConsole console);
// Flushes standard output; false when any write to it has failed during the run.
bool host_console_flush();
// Writes out and closes the streams still open, flushes the console and ends the process
// with status.
[[noreturn]] void host_exit(int status);

// ---- Buffered streams ----

struct HostStream;
// Writes out and closes a stream without reporting; host_stream_close reports.
struct HostStreamCloser {
  void operator()(HostStream* stream) const;
};
using HostStreamPtr = std::unique_ptr<HostStream, HostStreamCloser>;

// The ways to open a file as a stream. Every open never blocks; the reads open a regular file
// only (EISDIR for a folder, EINVAL for anything else) unless said otherwise.
enum HostOpen {
  HOST_OPEN_READ,       // read and positioned
  HOST_OPEN_READ_TEXT,  // read from start to end, also from a pipe: CR LF is read as one line
                        // end, and a Ctrl-Z byte ends the file
  HOST_OPEN_REWRITE,    // an existing file read and written in place
  // Written, made with read and write permission when missing: a regular file only, never
  // through a symbolic link (ELOOP), and never one with other names (EMLINK); it is emptied
  // only then.
  HOST_OPEN_WRITE,
  HOST_OPEN_WRITE_READ,  // as HOST_OPEN_WRITE, and read back as well
};
// Opens the file name of folder as how says; null on failure (errno set). The folder is in
// DOS terms ("" the current one); the name is one component, used as it stands whatever bytes
// it holds: a "\" in it separates nothing.
HostStreamPtr host_stream_open_in(const char* folder, const char* name, HostOpen how);
// The same for a path, whose folder ends at its last "\" or "/".
HostStreamPtr host_stream_open(const char* path, HostOpen how);

// What an output is made for.
enum HostOutputUse {
  // A sequence: the output may be its input itself, which is then opened as it stands (the
  // in-place case, also through a symbolic link that leads to the input); a file that this
  // run has opened as a sequence output for another input before, under whatever name, is
  // refused (EEXIST).
  HOST_OUTPUT_SEQUENCE,
  // A sequence copied unchanged: as a sequence, but the input, when it is found, is left
  // alone (nothing is copied onto itself) and so not counted as written.
  HOST_OUTPUT_COPY,
  // A control file: never its input (EBUSY); the same file may be written again.
  HOST_OUTPUT_CONTROL,
};
// Opens name, one component, in the current folder as the output made from input: for
// reading and writing (a sequence) or writing (a control file), with the rules of
// HOST_OPEN_WRITE_READ and those of use, and never other_input (another input of the operation),
// when given. Whether it is an input is decided by the identity of the files; one that cannot be
// examined is refused. *is_input tells whether the input itself was opened (left as it is).
// Otherwise the stream writes a new file beside the target, and nothing on disk changes until
// host_stream_close puts it in place whole by one rename; a stream released without that
// close, or whose close fails, is removed and leaves the target as it was.
HostStreamPtr host_stream_open_output(const char* name, const HostStream* input, HostOutputUse use,
                                      bool* is_input,
                                      const HostFileIdentity* other_input = nullptr);
// The identity of the file that a stream opened for reading reads.
HostFileIdentity host_stream_identity(const HostStream* stream);
// Reads up to length bytes; fewer at the end of the file or on an error.
std::size_t host_stream_read(HostStream* stream, void* buffer, std::size_t length);
// Writes length bytes; the count written is less when a write to the system failed.
std::size_t host_stream_write(HostStream* stream, const void* buffer, std::size_t length);
// Writes out what the stream holds; false on failure.
bool host_stream_flush(HostStream* stream);
// Sets the position to offset bytes from the start; false on failure.
bool host_stream_seek(HostStream* stream, long offset);
// Moves every byte from the input's position to its end (its length at the open, when
// known) onto the output at its position, inside the system where it can, else by read and
// write; false when a read or a write failed, which marks its stream failed as its own read
// or write would.
bool host_stream_transfer(HostStream* input, HostStream* output);
// Reads a line as fgets does: at most limit - 1 bytes, the line end kept when it fits.
// False when no byte was left to read.
bool host_stream_gets(HostStream* stream, char* line, int limit);
// True once a read, write, flush or seek of the stream has failed.
bool host_stream_failed(const HostStream* stream);
// Flushes and closes; false (errno set) when the flush, the close or an earlier read or
// write of the stream failed. An output of host_stream_open_output is then put in place, and
// only when nothing failed. The stream is released in every case.
bool host_stream_close(HostStreamPtr& stream);

// ---- Low-level handles (unbuffered) ----

struct HostHandle;
struct HostHandleCloser {
  void operator()(HostHandle* handle) const;
};
using HostHandlePtr = std::unique_ptr<HostHandle, HostHandleCloser>;

enum HostCreate {
  HOST_CREATE_EXCLUSIVE,  // fail with EEXIST when the file exists
  HOST_CREATE_TRUNCATE,   // create when missing, empty when present
};

// Opens the regular file name of folder (as host_stream_open_in does) for reading only; null
// on failure with errno set.
HostHandlePtr host_handle_open_read_in(const char* folder, const char* name);
// The same for a path.
HostHandlePtr host_handle_open_read(const char* path);
// Opens path for writing only, created with read and write permission, with the checks of
// HOST_OPEN_WRITE; null on failure.
HostHandlePtr host_handle_create(const char* path, HostCreate how);
// Opens name of folder for writing only as the output made from input, as
// host_stream_open_output does: the new file is put in place by host_handle_close alone.
HostHandlePtr host_handle_open_output(const char* folder, const char* name, const HostHandle* input,
                                      HostOutputUse use, bool* is_input);
// Reads up to length bytes; the count, 0 at the end, -1 on failure with errno set.
long host_handle_read(HostHandle* handle, void* buffer, std::size_t length);
// Writes up to length bytes; the count stored, -1 on failure with errno set.
long host_handle_write(HostHandle* handle, const void* buffer, std::size_t length);
// Length of the file in bytes; -1 on failure with errno set.
long long host_handle_length(HostHandle* handle);
// Copies up to length bytes from the source's position to the target's inside the system,
// as far as it goes, both moved on: the count. Less than length when the source ended, or
// when the system does not or cannot copy on and read and write are to take over.
long long host_handle_copy(HostHandle* source, HostHandle* target, long long length);
// Closes the handle; 0, or the errno of the failing close (or of putting an output in place).
// The pointer is released.
int host_handle_close(HostHandlePtr& handle);

// ---- Heap ----

// Allocates size bytes; null on failure.
void* host_allocate(std::size_t size);
void host_release(void* block);
// Size of the largest block that host_allocate can still give, at most limit.
std::size_t host_largest_free_block(std::size_t limit);
// A block held back for the moment the heap runs out, when it is given back so that the
// program has memory to meet the failure with. host_hold_reserve takes it when it is not
// held (false when it cannot); host_release_reserve gives it back (false when none was held).
bool host_hold_reserve();
bool host_release_reserve();

struct HostBlockReleaser {
  void operator()(void* block) const { host_release(block); }
};
using HostBlockPtr = std::unique_ptr<unsigned char[], HostBlockReleaser>;

// ---- Batches ----

// Holds the current folder and folder (as the program names it, "" for the current one)
// open until host_end_batch. The files named in them are then opened, made and examined
// relative to these handles: each folder's name is resolved once, and its cached listing is
// checked through its handle. The files of a batch are those of the folders found at its
// start, even when a folder is renamed meanwhile. A folder that cannot be held is found by
// its name at every use, as outside a batch.
void host_begin_batch(const char* folder);
// Closes the folders of the batch.
void host_end_batch();

// ---- Directory search ----

struct HostSearch;
struct HostSearchCloser {
  void operator()(HostSearch* search) const;
};

// The find data of one search: its state between calls and the file found last.
struct HostFindData {
  std::unique_ptr<HostSearch, HostSearchCloser> state;  // kept between first and next
  char name[kHostPathSize];  // the name as it stands on disk, without directory
  std::int64_t size;         // size in bytes
  int error = 0;             // once a call gave false: 0 at the end of the matches, else the
                             // errno that cut the search short
  // Once host_find_first gave false: whether the folder of the pattern does not exist.
  bool folder_missing = false;
};

// Starts a search: the last component of pattern, with "*" and "?", is matched without
// regard to ASCII case against the regular files of its folder (names beginning with "."
// excepted), in the byte order of their names. False when nothing matches (a folder that
// does not exist among the reasons, folder_missing set) or when the folder cannot be read
// (error set).
bool host_find_first(const char* pattern, HostFindData* data);
// Moves to the next match; false when there is none left, or when a matching name cannot
// be examined (error set). The state is released.
bool host_find_next(HostFindData* data);

// What a path names, as it stands (no case folded, "\" no separator on POSIX): the name as a
// shell hands it over.
enum HostPathKind {
  HOST_PATH_NOTHING,  // nothing, or nothing that can be examined
  HOST_PATH_FOLDER,
  HOST_PATH_FILE,  // anything else that exists
};
HostPathKind host_path_kind(const char* path);

// Whether text matches a DOS wildcard pattern ("*" any run, "?" one byte), ASCII case
// ignored.
bool host_wildcard_match(const char* pattern, const char* text);

// ---- Start, environment and text ----

// Replaces argc and argv by the arguments of the process as UTF-8 where the system gives
// them otherwise (the wide command line of Windows); unchanged elsewhere.
void host_arguments(int* argc, char*** argv);
// The locale that the system's own settings stand for, for a run in which no locale variable
// names one: on Windows the user's interface language ("ja_JP" for Japanese, "en_US" for any
// other), with the codeset UTF-8 when standard output is a console whose code page is 65001;
// null where the environment alone decides (POSIX).
const char* host_default_locale();
// The word that asks for the usage on this system beside --help, when it is the only
// argument: "/?" on Windows; null where there is none (POSIX).
const char* host_help_word();

// The value of an environment variable, or null when it is not set.
const char* host_environment(const char* name);
// Converts length bytes of code page 932 text to UTF-8 through the system's converter; a
// byte that starts no valid character becomes U+FFFD. False when the system has no
// converter for code page 932 (utf8 then holds the bytes unchanged).
bool host_cp932_to_utf8(const char* text, std::size_t length, std::string* utf8);
// The file name that a control-file name taken from a song (code page 932 bytes) stands for
// on this system, into out (kHostPathSize bytes): the bytes as they are where names are
// bytes (POSIX), UTF-8 where names are characters (Windows).
void host_name_from_song(const char* song_bytes, char* out);
// A name or path as the system gives it (bytes on POSIX, UTF-8 on Windows) in code page
// 932, for a Shift-JIS console: the bytes as they are where names are bytes (POSIX); where
// names are characters (Windows) each character in its code page 932 form, and "?" for a
// character that has none or a byte that is no UTF-8. Into out (size bytes) without taking
// memory; the form is never longer than the name, so a buffer that holds the name holds it.
// False, and out cut, when it does not fit.
bool host_name_to_cp932(const char* name, char* out, std::size_t size);
// Terminal columns of a UTF-8 text: a full-width character takes two, a byte that is not
// UTF-8 one.
int host_display_width(const char* utf8);

#endif  // KAVO_HOST_HOST_H_
