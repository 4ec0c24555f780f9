// File search: the list of files that match the pattern, and the search pattern made from
// the command line.
#ifndef KAVO_DRIVER_FILE_SEARCH_H_
#define KAVO_DRIVER_FILE_SEARCH_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "host/host.h"
#include "util/path.h"

// One directory-search result. Its name follows it in the same heap block, with room for
// that name only: a batch holds a record for every song at once, and a record with a whole
// path buffer would make the memory of a batch of thousands of songs many times larger.
struct FoundFile {
  const char* name;   // the name as it stands on disk, without directory; fewer than kNameSize
  std::int32_t size;  // size in bytes (files beyond 2 GiB read as the largest value)
};

struct FoundFileReleaser {
  void operator()(FoundFile* found) const { host_release(found); }
};
using FoundFilePtr = std::unique_ptr<FoundFile, FoundFileReleaser>;
// The list that find_files fills; its owner releases each record when done with it.
using FoundFileList = std::vector<FoundFilePtr>;

// How a search ended beside its matches.
enum SearchEnd {
  SEARCH_WHOLE,      // every match was found
  SEARCH_CUT_SHORT,  // the system cut the search short
  SEARCH_NO_FOLDER,  // the folder of the pattern does not exist
};

// Appends one FoundFile per ordinary file (read-only and archive files among them) matching
// pattern to list; returns how many it stored (0 when nothing matches, or the pattern's
// folder does not exist). A search that the system cuts short (a folder that cannot be read,
// a file that cannot be examined, no memory left for a record) keeps what it has stored and
// is reported as DIAG_NOT_FOUND with the pattern.
// folder, when given, is searched in place of the pattern's own directory part: the same
// folder as the user spelled it, while pattern (upper-cased) is what a report shows. With
// end given, nothing is reported: *end tells how the search ended, for the caller to report.
int find_files(const char* pattern, FoundFileList* list, const char* folder = nullptr,
               SearchEnd* end = nullptr);

// Makes the search pattern (kNameSize bytes) from the file-name argument: upper-cased ASCII
// letters, with ".RCP" added when its last component does not hold it. False when the
// pattern does not fit; pattern then holds as much as fits.
bool make_search_pattern(const char* file_name, char* pattern);

#endif  // KAVO_DRIVER_FILE_SEARCH_H_
