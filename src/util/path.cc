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

// Shift-JIS (code page 932): the first byte of a double-byte character, and the bytes that
// may follow it.
bool is_sjis_lead(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}
bool is_sjis_trail(unsigned char byte) {
  return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
}

}  // namespace

bool is_path_separator(char byte) {
  return is_folder_separator(byte) || byte == ':';
}

bool is_folder_separator(char byte) {
  return byte == '\\' || byte == '/';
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

void found_folder(const char* path, const char* found_name, char* folder) {
  const std::size_t path_length = std::strlen(path);
  const std::size_t name_length = std::strlen(found_name);
  if (name_length <= path_length) {
    const std::size_t length = path_length - name_length;
    const bool ends_in_name = std::strcmp(path + length, found_name) == 0;
    // The folder is empty or ends in its separator, as a directory part does.
    if (ends_in_name && (length == 0 || is_path_separator(path[length - 1]))) {
      std::size_t kept = length < kNameSize ? length : kNameSize - 1;
      std::memcpy(folder, path, kept);
      folder[kept] = '\0';
      return;
    }
  }
  directory_part(path, folder);
}

bool is_plain_file_name(const char* name) {
  if (name[0] == '\0' || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
    return false;
  }
  for (const char* scan = name; *scan != '\0'; ++scan) {
    const unsigned char byte = static_cast<unsigned char>(*scan);
    // The second byte of a double-byte character is part of the name, even a 0x5C.
    if (is_sjis_lead(byte) && is_sjis_trail(static_cast<unsigned char>(scan[1]))) {
      ++scan;
    } else if (is_path_separator(*scan)) {
      return false;
    }
  }
  return true;
}
