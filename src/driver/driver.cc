// The run of KAVO from start to exit: banner, options, search, the per-file loop, status.
#include <cstring>
#include <new>

#include "base/diagnostics.h"
#include "base/output_charset.h"
#include "base/texts.h"
#include "driver/driver.h"
#include "driver/file_search.h"
#include "driver/options.h"
#include "host/host.h"
#include "sequence/sequence_conversion.h"
#include "sequence/sequence_listing.h"
#include "tables/table_text.h"
#include "util/ascii.h"
#include "util/path.h"
#include "util/text.h"

namespace {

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

[[noreturn]] void give_up();

[[noreturn]] void finish_with_usage() {
  finish(print_usage());
}

// Joins the directory part of the pattern and a found name; false when it does not fit.
bool found_path(const char* directory, const FoundFile& found, char* path) {
  return format_text(path, kNameSize, "%s%s", directory, found.name);
}

// Whether a file name is a pattern: it holds a wildcard.
bool has_wildcards(const char* file_name) {
  return std::strpbrk(file_name, "*?") != nullptr;
}

// Whether the last component of a name ends in ".RCP", in any case.
bool ends_in_sequence_extension(const char* name) {
  constexpr char kExtension[] = ".RCP";
  constexpr std::size_t kLength = sizeof kExtension - 1;
  char component[kNameSize];
  last_component(name, component);
  const std::size_t length = std::strlen(component);
  return length >= kLength && ascii_compare_folded(component + length - kLength, kExtension) == 0;
}

// Makes the pattern and its directory part, and the folder of the pattern as the user spelled
// it: the upper-cased pattern is what is shown, the folder as typed is what is searched and
// opened, so that of two folders that differ only in case the one typed is taken. False
// when the pattern does not fit.
bool prepare_search(const char* file_name, char* pattern, char* directory, char* folder) {
  bool fits = make_search_pattern(file_name, pattern);
  char component[kNameSize];
  split_path(pattern, directory, component);
  // Upper-casing keeps every byte in its place, so the directory part is as long in the
  // name typed (".RCP", when added, holds no separator).
  std::size_t length = std::strlen(directory);
  std::memcpy(folder, file_name, length);
  folder[length] = '\0';
  return fits;
}

// What is done with each found file, given its path as shown (directory part and name), the
// folder that holds it as typed, and its record.
using FileOperation = void (*)(const char* path, const char* folder, const FoundFile& found);

// The output is made under the found name alone, in the current folder.
void convert_found(const char* path, const char* folder, const FoundFile& found) {
  convert_sequence_in(folder, found.name, path);
}

void list_found(const char* path, const char* folder, const FoundFile& found) {
  list_sequence_in(folder, found.name, path, found.size);
}

void process_file_name(const char* file_name, RunMode mode);

// A folder named as it stands: its songs, as FOLDER/* finds them.
void process_folder(const char* folder_name, RunMode mode) {
  char every_song[kNameSize + 2];
  const std::size_t length = std::strlen(folder_name);
  const bool ends_in_separator = is_path_separator(folder_name[length - 1]);
  format_text(every_song, sizeof every_song, "%s%s*", folder_name, ends_in_separator ? "" : "/");
  process_file_name(every_song, mode);
}

// Searches for the sequences that file_name matches and converts or lists each in turn;
// conversion shows the search and its count. A name without wildcards that finds nothing,
// a pattern whose folder does not exist and a search cut short are reported with the
// pattern. A name that finds no song but, as a shell hands it over, names a folder stands
// for the songs in it; one that names another file (not a sequence) is passed over.
void process_file_name(const char* file_name, RunMode mode) {
  const bool converting = mode == RUN_CONVERT;
  const FileOperation operation = converting ? convert_found : list_found;
  char pattern[kNameSize];
  char directory[kNameSize];
  char folder[kNameSize];
  bool searchable = prepare_search(file_name, pattern, directory, folder);
  // The folder of the pattern and the current one are found once for the whole batch.
  if (searchable) host_begin_batch(folder);
  FoundFileList found_files;
  SearchEnd end = SEARCH_WHOLE;
  // A pattern too long for its buffer cannot be searched, which is reported (with as much
  // of it as its buffer holds) rather than taken for no match.
  int count = 0;
  if (searchable) count = find_files(pattern, &found_files, folder, &end);
  const bool wildcards = has_wildcards(file_name);
  if (searchable && count == 0 && end == SEARCH_WHOLE && !wildcards) {
    const HostPathKind kind = host_path_kind(file_name);
    if (kind == HOST_PATH_FOLDER) {
      host_end_batch();
      process_folder(file_name, mode);
      return;
    }
    if (kind == HOST_PATH_FILE && !ends_in_sequence_extension(file_name)) {
      host_end_batch();
      // The line stands in place of the search line, which a listing does not show.
      if (converting) {
        host_console_printf(HOST_STDOUT, own_text(passed_over_format),
                            shown_name(file_name).c_str());
      }
      return;
    }
  }
  if (converting) {
    host_console_printf(HOST_STDOUT, own_text(searching_format), shown_name(pattern).c_str());
  }
  if (!searchable || end != SEARCH_WHOLE || (count == 0 && !wildcards)) {
    report(pattern, DIAG_NOT_FOUND);
  }
  if (converting) host_console_printf(HOST_STDOUT, own_text(found_count_format), count);
  for (FoundFilePtr& found : found_files) {
    // A reserve spent on a failure that a song met is taken again for the next one.
    host_hold_reserve();
    char path[kNameSize];
    if (found_path(directory, *found, path)) {
      operation(path, folder, *found);
    } else {
      // Too long a path is a file that cannot be opened; the message names it whole (the
      // folder and the found name are each shorter than a path buffer).
      char whole_path[2 * kNameSize];
      format_text(whole_path, sizeof whole_path, "%s%s", directory, found->name);
      report(whole_path, DIAG_NOT_FOUND);
    }
    found.reset();
  }
  host_end_batch();
}

// Loads the table text file_name. A table file that cannot be opened or does not load as
// written ends the run at once, its problems reported, with the error count as status.
void load_or_end(const char* file_name) {
  if (load_tables(file_name) != kOpDone) host_exit(exit_status());
}

// Whether an environment variable is set and not empty.
bool is_set(const char* value) {
  return value != nullptr && *value != '\0';
}

// The whole run, from the banner to the exit.
[[noreturn]] void run(int argc, char** argv) {
  const Options options = parse_options(argc, argv);
  // The banner is plain ASCII: it comes first, before any word about the environment.
  const bool version = options.mode == RUN_VERSION;
  write_text(version ? HOST_STDOUT : HOST_STDERR, banner_text.japanese);
  LocaleVariables locale = {host_environment("LC_ALL"), host_environment("LC_CTYPE"),
                            host_environment("LC_MESSAGES"), host_environment("LANG"),
                            host_environment("LANGUAGE")};
  // Where no variable names the locale of the messages, the system's settings stand in for
  // LANG (Windows: the user's interface language).
  if (!is_set(locale.lc_all) && !is_set(locale.lc_messages) && !is_set(locale.lang)) {
    locale.lang = host_default_locale();
  }
  choose_output(host_environment("KAVO_CHARSET"), locale);
  choose_colors(host_environment("KAVO_COLOR"), host_environment("NO_COLOR"),
                host_console_is_terminal(HOST_STDERR));
  if (!host_reserve_stack()) give_up();
  if (version) finish(0);

  if (options.table_file != nullptr) load_or_end(options.table_file);
  if (options.print) print_tables();
  if (options.later_table_file != nullptr) load_or_end(options.later_table_file);
  if (options.mode == RUN_USAGE) finish_with_usage();

  for (int i = 0; i < options.file_count; ++i) {
    process_file_name(options.file_names[i], options.mode);
  }
  if (options.mode == RUN_CONVERT) write_text(HOST_STDOUT, own_text(finished_text));
  finish(exit_status());
}

// Ends a run that has run out of memory where no step of the program could meet it: what
// the console holds is written out, and the run is told as failed, like a standard output
// that could not be written. Nothing here takes memory: the texts are the program's own,
// whole in every charset, and the console's buffer is its own.
[[noreturn]] void give_up() {
  host_console_flush();
  set_color(COLOR_RED);
  host_console_printf(HOST_STDERR, own_text(*diagnostic_text(DIAG_CANNOT_WRITE)), "stdout");
  set_color(COLOR_NORMAL);
  const int status = exit_status();
  host_exit(status == 0 ? 1 : status);
}

// Called when operator new finds no memory. While the reserve is held, it is given back and
// the failure thrown, to be met where the program expects it (the exception itself needs
// memory); once it is spent, the run ends at once with its report.
void no_memory_left() {
  if (host_release_reserve()) throw std::bad_alloc();
  give_up();
}

}  // namespace

void prepare_run() {
  std::set_new_handler(no_memory_left);
  host_hold_reserve();
}

void run_kavo(int argc, char** argv) {
  // No exception leaves the program: an abort would lose the console's text and every
  // stream's buffer.
  try {
    run(argc, argv);
  } catch (...) {
    give_up();
  }
}
