// Fuzz target of path splitting, the search pattern and wildcard matching. The input up to its
// first zero byte (at most 259 bytes, as a path buffer holds) is a path; with a zero byte the
// bytes after it are a name for the path used as a wildcard pattern, without one the two
// halves of the input are pattern and name. What must hold:
// - directory part followed by last component gives the path back; the directory part is
//   empty or ends in a separator, the component holds none, and split_path agrees with
//   directory_part and last_component;
// - the search pattern is the path in capitals, with ".RCP" added unless its last component
//   holds one, and it fits exactly when that text has at most 259 bytes;
// - host_wildcard_match answers as a plain table of every pattern prefix against every name
//   prefix does ("*" any run, "?" one byte, ASCII letters in either case).
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "driver/file_search.h"
#include "fuzz_support.h"
#include "host/host.h"

namespace {

constexpr std::size_t kLongestPath = kNameSize - 1;
constexpr char kSequenceExtension[] = ".RCP";

bool is_separator(char c) {
  return c == '\\' || c == '/' || c == ':';
}

char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string text_at(const std::uint8_t* begin, const std::uint8_t* end) {
  const std::uint8_t* stop = std::find(begin, end, 0);
  if (static_cast<std::size_t>(stop - begin) > kLongestPath) stop = begin + kLongestPath;
  return std::string(reinterpret_cast<const char*>(begin), stop - begin);
}

// Whether name matches pattern: matches[j] tells whether the pattern so far matches the
// first j bytes of the name.
bool reference_match(const std::string& pattern, const std::string& name) {
  std::vector<bool> matches(name.size() + 1, false);
  matches[0] = true;
  for (char p : pattern) {
    std::vector<bool> next(name.size() + 1, false);
    if (p == '*') {
      bool any = false;
      for (std::size_t j = 0; j <= name.size(); ++j) {
        any = any || matches[j];
        next[j] = any;
      }
    } else {
      for (std::size_t j = 1; j <= name.size(); ++j) {
        next[j] = matches[j - 1] && (p == '?' || upper(p) == upper(name[j - 1]));
      }
    }
    matches.swap(next);
  }
  return matches[name.size()];
}

void check_split(const std::string& path) {
  char directory[kNameSize];
  char component[kNameSize];
  split_path(path.c_str(), directory, component);
  char directory_alone[kNameSize];
  char component_alone[kNameSize];
  directory_part(path.c_str(), directory_alone);
  last_component(path.c_str(), component_alone);

  fuzz_check(std::strcmp(directory, directory_alone) == 0, "split_path gives the directory part");
  fuzz_check(std::strcmp(component, component_alone) == 0, "split_path gives the last component");
  fuzz_check(std::string(directory) + component == path,
             "directory part and last component make the path");
  std::size_t directory_length = std::strlen(directory);
  fuzz_check(directory_length == 0 || is_separator(directory[directory_length - 1]),
             "a directory part ends in a separator");
  fuzz_check(std::none_of(component, component + std::strlen(component), is_separator),
             "a last component holds no separator");
}

void check_search_pattern(const std::string& path) {
  std::string wanted = path;
  std::transform(wanted.begin(), wanted.end(), wanted.begin(), upper);
  const std::size_t last = wanted.find_last_of("\\/:");
  const std::size_t name_start = last == std::string::npos ? 0 : last + 1;
  if (wanted.find(kSequenceExtension, name_start) == std::string::npos) {
    wanted += kSequenceExtension;
  }
  char pattern[kNameSize];
  bool fits = make_search_pattern(path.c_str(), pattern);
  fuzz_check(fits == (wanted.size() <= kLongestPath), "a search pattern fits when it can");
  fuzz_check(wanted.compare(0, kLongestPath, pattern) == 0,
             "the search pattern is the name in capitals with its extension");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::uint8_t* end = data + size;
  const std::uint8_t* zero = std::find(data, end, 0);
  const std::string path = text_at(data, end);
  check_split(path);
  check_search_pattern(path);

  std::string pattern = path;
  std::string name;
  if (zero != end) {
    name = text_at(zero + 1, end);
  } else {
    pattern = text_at(data, data + size / 2);
    name = text_at(data + size / 2, end);
  }
  fuzz_check(host_wildcard_match(pattern.c_str(), name.c_str()) == reference_match(pattern, name),
             "wildcard matching agrees with the table of prefixes");
  return 0;
}
