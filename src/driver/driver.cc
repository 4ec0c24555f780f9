// The run of KAVO from start to exit: banner, options, search, the per-file loop, status.
#include <cstring>

#include "base/diagnostics.h"
#include "base/output_charset.h"
#include "base/texts.h"
#include "driver/driver.h"
#include "driver/file_search.h"
#include "host/host.h"
#include "sequence/sequence_conversion.h"
#include "sequence/sequence_listing.h"
#include "tables/table_text.h"
#include "util/path.h"
#include "util/text.h"

namespace {

constexpr char kListingOption[] = "-t";
constexpr char kPrintLoadOption[] = "-pc";
constexpr char kPrintOption[] = "-p";
constexpr char kLoadOption[] = "-c";
// Conventions of the platform, recognised as the whole first argument only.
constexpr char kHelpArgument[] = "--help";
constexpr char kVersionArgument[] = "--version";

bool starts_with(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

void write_text(HostConsole console, const char* text) {
  host_console_write(console, text, std::strlen(text));
}

int print_usage() {
  write_text(HOST_STDOUT, own_text(usage_text));
  return 0;
}

// Ends the run. A standard output that could not be written (a full disk under a
// redirection) is an error too, told on standard error, so it never reads as success.
[[noreturn]] void finish(int status) {
  if (!host_console_flush()) {
    set_color(COLOR_RED);
    host_console_printf(HOST_STDERR, own_text(*diagnostic_text(DIAG_CANNOT_WRITE)), "stdout");
    set_color(COLOR_NORMAL);
    if (status == 0) status = 1;
  }
  host_exit(status);
}

[[noreturn]] void finish_with_usage() {
  finish(print_usage());
}

// Joins the directory part of the pattern and a found name; false when it does not fit.
bool found_path(const char* directory, const FoundFile& found, char* path) {
  return format_text(path, kNameSize, "%s%s", directory, found.name);
}

// Searches for the pattern; a pattern too long for its buffer finds nothing, as the search
// of a path beyond the system's limit would.
int search(const char* pattern, bool searchable, FoundFileList* found_files) {
  return searchable ? find_files(pattern, kSearchOrdinaryFiles, found_files) : 0;
}

void convert_found_files(const char* pattern, bool searchable, const char* directory) {
  host_console_printf(HOST_STDOUT, own_text(searching_format), shown_name(pattern).c_str());
  FoundFileList found_files;
  int count = search(pattern, searchable, &found_files);
  host_console_printf(HOST_STDOUT, own_text(found_count_format), count);
  for (FoundFilePtr& found : found_files) {
    char input_path[kNameSize];
    if (found_path(directory, *found, input_path)) {
      convert_sequence(found->name, input_path);
    } else {
      report(input_path, DIAG_NOT_FOUND);
    }
    found.reset();
  }
  write_text(HOST_STDOUT, own_text(finished_text));
}

void list_found_files(const char* pattern, bool searchable, const char* directory) {
  FoundFileList found_files;
  search(pattern, searchable, &found_files);
  for (FoundFilePtr& found : found_files) {
    char path[kNameSize];
    if (found_path(directory, *found, path)) {
      list_sequence(path, found->size);
    } else {
      report(path, DIAG_NOT_FOUND);
    }
    found.reset();
  }
}

// Makes the pattern and its directory part; false when the pattern does not fit.
bool prepare_search(const char* file_name, char* pattern, char* directory) {
  bool fits = make_search_pattern(file_name, pattern);
  char component[kNameSize];
  split_path(pattern, directory, component);
  return fits;
}

}  // namespace

void run_kavo(int argc, char** argv) {
  // The banner is plain ASCII: it comes first, before any word about the environment.
  bool version = argc >= 2 && std::strcmp(argv[1], kVersionArgument) == 0;
  write_text(version ? HOST_STDOUT : HOST_STDERR, banner_text.japanese);
  const LocaleVariables locale = {host_environment("LC_ALL"), host_environment("LC_CTYPE"),
                                  host_environment("LC_MESSAGES"), host_environment("LANG"),
                                  host_environment("LANGUAGE")};
  choose_output(host_environment("KAVO_CHARSET"), host_environment("NO_COLOR"), locale);
  if (version) finish(0);
  if (argc < 2 || std::strcmp(argv[1], kHelpArgument) == 0) finish_with_usage();
  const char* first = argv[1];
  const char* second = argc > 2 ? argv[2] : nullptr;

  char pattern[kNameSize];
  char directory[kNameSize];
  if (starts_with(first, kListingOption)) {
    if (second == nullptr) finish_with_usage();
    bool searchable = prepare_search(second, pattern, directory);
    list_found_files(pattern, searchable, directory);
    finish(exit_status());
  }
  if (starts_with(first, kPrintLoadOption)) {
    const char* table_file = first + std::strlen(kPrintLoadOption);
    if (*table_file == '\0') finish_with_usage();
    load_tables(table_file);
    if (second == nullptr) finish_with_usage();
  }
  if (starts_with(first, kPrintOption)) {
    if (second != nullptr) first = second;
    print_tables();
    if (second == nullptr) finish_with_usage();
  }
  if (starts_with(first, kLoadOption)) {
    const char* table_file = first + std::strlen(kLoadOption);
    if (*table_file == '\0') finish_with_usage();
    load_tables(table_file);
    if (second == nullptr) finish_with_usage();
    first = second;
  }

  bool searchable = prepare_search(first, pattern, directory);
  convert_found_files(pattern, searchable, directory);
  finish(exit_status());
}
