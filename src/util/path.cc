#include "util/path.h"

#include <cstring>

#include "util/text.h"

namespace {

// Length of the directory part: everything up to and including the last separator.
std::size_t directory_length(const char* path) {
  std::size_t length = std::strlen(path);
  while (length > 0 && !is_path_separator(path[length - 1])) --length;
  return length;
}

}  // namespace

bool is_path_separator(char byte) {
  return byte == '\\' || byte == '/' || byte == ':';
}

void last_component(const char* path, char* component) {
  copy_text(component, kNameSize, path + directory_length(path));
}

void directory_part(const char* path, char* directory) {
  std::size_t length = directory_length(path);
  if (length >= kNameSize) length = kNameSize - 1;
  std::memcpy(directory, path, length);
  directory[length] = '\0';
}

void split_path(const char* path, char* directory, char* component) {
  directory_part(path, directory);
  last_component(path, component);
}
