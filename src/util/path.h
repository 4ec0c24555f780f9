// Paths in DOS terms: byte strings whose separators are "\", "/" and ":".
#ifndef KAVO_UTIL_PATH_H_
#define KAVO_UTIL_PATH_H_

#include <cstddef>

// Size of every buffer that holds a name or a path: 259 characters and the terminator.
constexpr std::size_t kNameSize = 260;

// Whether byte separates the components of a path.
bool is_path_separator(char byte);
// Fills component with the part of path after its last separator ("\", "/" or ":"), or the
// whole path when it has none. component holds kNameSize bytes; a longer one is cut.
void last_component(const char* path, char* component);
// Fills directory (kNameSize bytes) with path less its last component.
void directory_part(const char* path, char* directory);
// Both of the above at once.
void split_path(const char* path, char* directory, char* component);

#endif  // KAVO_UTIL_PATH_H_
