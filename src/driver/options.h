// The command line read into one record before anything is done: what to do with the
// conversion tables, which mode to run in, and the file names.
#ifndef KAVO_DRIVER_OPTIONS_H_
#define KAVO_DRIVER_OPTIONS_H_

// What the run does once the tables are settled.
enum RunMode {
  RUN_USAGE,    // print the usage text and end with status 0
  RUN_VERSION,  // the banner on standard output, status 0
  RUN_CONVERT,  // convert the sequences that the file names match
  RUN_LIST,     // list them (-t)
};

// The command line, read. The table steps run in this order: load table_file, print,
// load later_table_file; then the mode.
struct Options {
  RunMode mode = RUN_USAGE;
  const char* table_file = nullptr;        // of -c or -pc; null for none
  bool print = false;                      // -p, -pc: print the tables
  const char* later_table_file = nullptr;  // after -p or -pc, of a file name that begins
                                           // with -c (that word is the file name too)
  char* const* file_names = nullptr;       // the file-name arguments, in order
  int file_count = 0;
};

// Reads the arguments of main (argv[0] is the program) without acting on them.
Options parse_options(int argc, char* const* argv);

#endif  // KAVO_DRIVER_OPTIONS_H_
