// Reading the command line: at most one option, in the first argument, then the file names.
#include "driver/options.h"

#include <cstring>

#include "host/host.h"

namespace {

constexpr char kListingOption[] = "-t";
constexpr char kPrintLoadOption[] = "-pc";
constexpr char kPrintOption[] = "-p";
constexpr char kLoadOption[] = "-c";
// Conventions of the platform, recognised as the whole first argument only.
constexpr char kHelpArgument[] = "--help";
constexpr char kVersionArgument[] = "--version";

// Options are tested case-sensitively, as prefixes of the argument.
bool starts_with(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The table-file name of an option word, or null when the word holds none.
const char* table_file_of(const char* word, const char* option) {
  const char* name = word + std::strlen(option);
  return *name == '\0' ? nullptr : name;
}

// The table-file name of an option: the rest of its word or, when the word is the bare
// option and an argument follows, that argument, which is then taken off the file names.
const char* take_table_file(const char* word, const char* option, char* const** names, int* count) {
  const char* name = table_file_of(word, option);
  if (name != nullptr || std::strcmp(word, option) != 0 || *count == 0) return name;
  --*count;
  return *(*names)++;
}

// Settles the mode and the file names: every argument from names on.
Options& with_file_names(Options& options, RunMode mode, char* const* names, int count) {
  options.mode = mode;
  options.file_names = names;
  options.file_count = count;
  return options;
}

}  // namespace

Options parse_options(int argc, char* const* argv) {
  Options options;  // usage, until something to do is found
  if (argc < 2) return options;
  const char* first = argv[1];
  if (std::strcmp(first, kVersionArgument) == 0) {
    options.mode = RUN_VERSION;
    return options;
  }
  if (std::strcmp(first, kHelpArgument) == 0) return options;
  // The system's own help word counts only as the only argument.
  const char* help_word = host_help_word();
  if (argc == 2 && help_word != nullptr && std::strcmp(first, help_word) == 0) return options;

  char* const* names = argv + 2;  // the file names behind an option
  int name_count = argc - 2;
  if (starts_with(first, kListingOption)) {
    if (name_count == 0) return options;
    return with_file_names(options, RUN_LIST, names, name_count);
  }
  if (starts_with(first, kPrintLoadOption)) {
    options.table_file = take_table_file(first, kPrintLoadOption, &names, &name_count);
    // -pc without a name loads nothing; with a name but no file name it loads without
    // printing.
    if (options.table_file == nullptr || name_count == 0) return options;
    options.print = true;
  } else if (starts_with(first, kPrintOption)) {
    options.print = true;
    if (name_count == 0) return options;
  } else if (starts_with(first, kLoadOption)) {
    options.table_file = take_table_file(first, kLoadOption, &names, &name_count);
    if (options.table_file == nullptr || name_count == 0) return options;
    return with_file_names(options, RUN_CONVERT, names, name_count);
  } else {
    return with_file_names(options, RUN_CONVERT, argv + 1, argc - 1);
  }
  // After printing, a file name that begins with -c is read as that option as well: it
  // loads its table file (or, naming none, ends with the usage) and stays the file name.
  if (starts_with(names[0], kLoadOption)) {
    options.later_table_file = table_file_of(names[0], kLoadOption);
    if (options.later_table_file == nullptr) return options;
  }
  return with_file_names(options, RUN_CONVERT, names, name_count);
}
