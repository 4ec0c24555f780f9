// File search and the search pattern.
#include "driver/file_search.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <new>

#include "base/diagnostics.h"
#include "util/ascii.h"
#include "util/text.h"

namespace {

constexpr char kSequenceExtension[] = ".RCP";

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
  try {
    list->push_back(std::move(found));
  } catch (const std::bad_alloc&) {
    return false;  // the record is released with found
  }
  return true;
}

}  // namespace

int find_files(const char* pattern, FoundFileList* list, const char* folder, SearchEnd* end) {
  // The host finds ordinary files only, which is all the program asks for.
  char searched[kNameSize];
  const char* search_pattern = pattern;
  if (folder != nullptr) {
    char component[kNameSize];
    last_component(pattern, component);
    if (format_text(searched, sizeof searched, "%s%s", folder, component))
      search_pattern = searched;
  }
  int count = 0;
  HostFindData data;
  for (bool found = host_find_first(search_pattern, &data); found; found = host_find_next(&data)) {
    if (!store_found(data, list)) {
      data.error = ENOMEM;
      break;
    }
    ++count;
  }
  // A search cut short may have passed over songs: that must not look like a clean batch.
  // What was found is still processed.
  const SearchEnd how = data.error != 0       ? SEARCH_CUT_SHORT
                        : data.folder_missing ? SEARCH_NO_FOLDER
                                              : SEARCH_WHOLE;
  if (end != nullptr) {
    *end = how;
  } else if (how == SEARCH_CUT_SHORT) {
    report(pattern, DIAG_NOT_FOUND);
  }
  return count;
}

bool make_search_pattern(const char* file_name, char* pattern) {
  char upper[kNameSize];
  bool fits = copy_text(upper, sizeof upper, file_name);
  for (char* c = upper; *c != '\0'; ++c) {
    *c = static_cast<char>(ascii_upper(static_cast<unsigned char>(*c)));
  }
  // Only the name itself counts: a folder named like a sequence (OLD.RCP/*) does not make
  // every file in it one.
  char component[kNameSize];
  last_component(upper, component);
  if (std::strstr(component, kSequenceExtension) != nullptr) {
    return copy_text(pattern, kNameSize, upper) && fits;
  }
  return format_text(pattern, kNameSize, "%s%s", upper, kSequenceExtension) && fits;
}
