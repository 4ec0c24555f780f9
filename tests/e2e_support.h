// Helpers of the end-to-end and fault tests, which run kavo as a process:
// - runs of the kavo binary, of the fault program (kavo with its fault seam armed from the
//   environment) and of any program, in an environment of the test's own (run_kavo_binary,
//   run_fault_program, run_program);
// - what kavo prints and leaves, compared whole (banner, usage, search_line, expect_run,
//   expect_files, converted_image, the latter from the tests' own conversion);
// - the diagnostics found in a run's output, and a sanitizer's report (errors_in,
//   has_sanitizer_report).
#ifndef KAVO_TESTS_E2E_SUPPORT_H_
#define KAVO_TESTS_E2E_SUPPORT_H_

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/diagnostics.h"
#include "base/texts.h"
#include "control/control_image.h"
#include "sequence/sequence_header.h"
#include "test_support.h"

using Files = std::map<std::string, Bytes>;

// ---- Runs ----

struct RunResult {
  std::string out;  // standard output, byte for byte
  std::string err;  // standard error, byte for byte
  int status = -1;  // exit status, or -1 when the process did not exit normally
  int signal = 0;   // the signal that ended the process (POSIX), 0 when it exited
};

// Whether an environment entry (NAME=VALUE) sets one of the variables that change what kavo
// writes (the locale variables, KAVO_CHARSET, KAVO_COLOR, NO_COLOR).
bool is_output_variable(const char* entry);
// The entries with KAVO_COLOR=always first unless they set KAVO_COLOR: the runs write the
// colour escapes into their pipes, as on a terminal, unless a test says otherwise.
std::vector<std::string> with_pinned_colors(std::vector<std::string> environment);
// Runs program (a path) with arguments in the current folder, standard input from
// /dev/null (NUL on Windows). The environment is the test's own minus every variable that changes
// what kavo writes (the locale variables, KAVO_CHARSET, KAVO_COLOR, NO_COLOR), plus
// with_pinned_colors(environment).
// in_child, when given, runs in the new process just before the program starts (it may end
// that process with _exit to give up); POSIX only, a run on Windows with one fails.
RunResult run_program(const std::string& program, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment = {},
                      const std::function<void()>& in_child = {});
// The path of the kavo binary.
std::string kavo_binary();
// Runs the kavo binary the same way.
RunResult run_kavo_binary(const std::vector<std::string>& arguments,
                          const std::vector<std::string>& environment = {},
                          const std::function<void()>& in_child = {});
// Runs the kavo binary with standard output and standard error in one pipe: the bytes in
// the order they arrive.
std::string run_kavo_binary_merged(const std::vector<std::string>& arguments,
                                   const std::vector<std::string>& environment = {});
// The console stream that run_kavo_binary_into sends into a file.
enum RedirectedStream { REDIRECT_STDOUT, REDIRECT_STDERR };
// Runs the kavo binary with one of its console streams on the file path of the current
// folder, created or emptied first, as the shell's "> path" or "2> path" makes it; that
// stream's bytes are then in the file, not in the result.
RunResult run_kavo_binary_into(RedirectedStream stream, const std::string& path,
                               const std::vector<std::string>& arguments);
#ifdef _WIN32
// Runs the kavo binary with no locale variable unless environment sets one, so that the
// system's settings decide (run_program gives LANG=C instead, as the POSIX run without one).
RunResult run_kavo_with_system_locale(const std::vector<std::string>& arguments,
                                      const std::vector<std::string>& environment = {});
#endif
// A step for in_child: takes the rights of an unprivileged user (drop_rights), or ends the
// process with kCannotDropRights when they cannot be taken or do not reach the binaries.
std::function<void()> unprivileged();

// A run of the fault program with the number of host calls that it made.
struct FaultRun {
  RunResult run;
  long calls = -1;  // -1 when the program did not tell
};

// Runs the fault program with arguments in the current folder; environment entries
// (KAVO_TEST_FAULT=..., KAVO_TEST_REMOVE=...) arm it. The count of calls is taken off the
// end of standard error.
FaultRun run_fault_program(const std::vector<std::string>& arguments,
                           std::vector<std::string> environment = {});
// The entry that makes the nth host call fail with error_number, once or from then on.
std::string fault_variable(long nth, int error_number, bool from_then_on);

// ---- What kavo prints and leaves ----

// The banner on standard error.
std::string banner();
// The usage text as the program prints it by default.
std::string usage();
// The line of the search and the count, and its two parts.
std::string searching(const std::string& pattern);
std::string found_count(int count);
std::string search_line(const std::string& pattern, int count);
// The line of a search that finds nothing where something was named (a name without
// wildcards, or a folder that does not exist): its report comes before the count of 0.
std::string search_finding_nothing(const std::string& pattern);
// The line after the last file.
std::string finished();
// A name of the file system (UTF-8 in the tests) as kavo shows it on a Shift-JIS console: its
// bytes where names are bytes (POSIX), its code page 932 form where names are characters
// (Windows).
std::string shown_in_sjis(const std::string& name);
// The escapes on standard error of one error, and of one warning.
std::string error_escapes();
std::string warning_escapes();
// The D-110 image that a .CM6 turns into with the built-in tables, from the tests' own
// conversion (reference_conversion.h).
Bytes converted_image(const Bytes& image);

// Compares every file below the current folder with expected, byte for byte.
void expect_files(const Files& expected);
// Compares a run's standard output, standard error and status.
void expect_run(const RunResult& run, const std::string& out, const std::string& err, int status);

// ---- Diagnostics of a run ----

// One diagnostic found on standard output.
struct Report {
  int code;
  std::string name;
  std::size_t at;  // where its "[" stands on standard output
};

// Every diagnostic of the given codes on standard output, in order of the codes. A message
// is "[", the name, and the text of its code; the names of the tests hold no "[".
std::vector<Report> reports_in(const std::string& out, const std::vector<int>& codes);
// Every error diagnostic on standard output.
std::vector<Report> errors_in(const std::string& out);
// Whether a sanitizer or the C++ run-time has said something on standard error.
bool has_sanitizer_report(const std::string& err);

#endif  // KAVO_TESTS_E2E_SUPPORT_H_
