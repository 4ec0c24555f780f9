// File search and path splitting.
#include "driver/file_search.h"

#include <cerrno>
#include <cstring>
#include <limits>

namespace {

constexpr char kSequenceExtension[] = ".RCP";

bool is_separator(char c) {
  return c == '\\' || c == '/' || c == ':';
}

// Length of the directory part: everything up to and including the last separator.
std::size_t directory_length(const char* path) {
  std::size_t length = std::strlen(path);
  while (length > 0 && !is_separator(path[length - 1])) --length;
  return length;
}

std::int32_t clamp_size(std::int64_t size) {
  constexpr std::int64_t kLargest = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(size < kLargest ? size : kLargest);
}

// Stores one record made from the find data; false when no memory is left for it.
bool store_found(const HostFindData& data, FoundFileList* list) {
  // FoundFile is plain bytes, so the raw block serves as the record, its name right behind.
  const std::size_t name_bytes = std::strlen(data.name) + 1;  // ended within its buffer
  FoundFilePtr found(static_cast<FoundFile*>(host_allocate(sizeof(FoundFile) + name_bytes)));
  if (!found) return false;
  char* name = reinterpret_cast<char*>(found.get() + 1);
  std::memcpy(name, data.name, name_bytes);
  found->name = name;
  found->size = clamp_size(data.size);
  list->push_back(std::move(found));
  return true;
}

}  // namespace

int find_files(const char* pattern, int /*attribute*/, FoundFileList* list) {
  // The host finds ordinary files only, which is all the program asks for.
  int count = 0;
  HostFindData data;
  for (bool found = host_find_first(pattern, &data); found; found = host_find_next(&data)) {
    if (!store_found(data, list)) {
      data.error = ENOMEM;
      break;
    }
    ++count;
  }
  // A search cut short may have passed over songs: that must not look like a clean batch.
  // What was found is still processed.
  if (data.error != 0) report(pattern, DIAG_NOT_FOUND);
  return count;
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

bool make_search_pattern(const char* file_name, char* pattern) {
  char upper[kNameSize];
  bool fits = copy_text(upper, sizeof upper, file_name);
  for (char* c = upper; *c != '\0'; ++c) {
    if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
  }
  if (std::strstr(upper, kSequenceExtension) != nullptr) {
    return copy_text(pattern, kNameSize, upper) && fits;
  }
  return format_text(pattern, kNameSize, "%s%s", upper, kSequenceExtension) && fits;
}
