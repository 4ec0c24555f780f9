// Paths in DOS terms: byte strings whose separators are "\", "/" and ":".
#ifndef KAVO_UTIL_PATH_H_
#define KAVO_UTIL_PATH_H_

#include <cstddef>

// Size of every buffer that holds a name or a path, terminator included: as long a path as
// the system takes (MAX_PATH on Windows, PATH_MAX on POSIX systems). Names taken from a song
// keep their own fields, which are far shorter.
#if defined(_WIN32)
constexpr std::size_t kNameSize = 260;
#else
constexpr std::size_t kNameSize = 4096;
#endif

// Whether byte separates the components of a path in DOS terms: "\", "/" or ":".
bool is_path_separator(char byte);
// Whether byte separates a folder from a name on every host: "\" or "/". ":" is not among
// them: on POSIX systems it is a byte of a name like any other, so a host path is split at
// these only.
bool is_folder_separator(char byte);
// Fills component with the part of path after its last separator ("\", "/" or ":"), or the
// whole path when it has none. component holds kNameSize bytes; a longer one is cut.
void last_component(const char* path, char* component);
// Fills directory (kNameSize bytes) with path less its last component.
void directory_part(const char* path, char* directory);
// Both of the above at once.
void split_path(const char* path, char* directory, char* component);
// Fills folder (kNameSize bytes) with the folder of a found file, whose path is that folder
// followed by found_name: path less found_name, whatever bytes the name holds; the
// directory part of path when path does not end in found_name behind a separator.
void found_folder(const char* path, const char* found_name, char* folder);
// Whether name is one plain file name, naming a file of the folder it is looked for in: not
// empty, "." or "..", and holding no "/", no ":" and no "\" other than the second byte of a
// Shift-JIS double-byte character.
bool is_plain_file_name(const char* name);

#endif  // KAVO_UTIL_PATH_H_
