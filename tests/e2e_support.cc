// Helpers of the end-to-end and fault tests that every platform shares; the runs of the
// programs themselves are in e2e_support-posix.cc and e2e_support-windows.cc.
#include "e2e_support.h"

#include <cstring>

#include "reference_conversion.h"

namespace {

// The variables that change what kavo writes: a run sees them only when its test sets them.
const char* const kOutputVariables[] = {"LC_ALL",   "LC_CTYPE",     "LC_MESSAGES", "LANG",
                                        "LANGUAGE", "KAVO_CHARSET", "KAVO_COLOR",  "NO_COLOR"};
const char kColorVariable[] = "KAVO_COLOR=";

}  // namespace

std::vector<std::string> with_pinned_colors(std::vector<std::string> environment) {
  for (const std::string& entry : environment) {
    // The "=" is part of the comparison, so a longer name does not count as set, while an empty
    // "KAVO_COLOR=" does and is left alone.
    if (entry.compare(0, std::strlen(kColorVariable), kColorVariable) == 0) return environment;
  }
  environment.insert(environment.begin(), std::string(kColorVariable) + "always");
  return environment;
}

bool is_output_variable(const char* entry) {
  for (const char* name : kOutputVariables) {
    const std::size_t length = std::strlen(name);
    // Equal first characters prove that entry has at least length of them, so entry[length] is at
    // worst the closing null. The "=" keeps LANG from matching "LANGUAGE=ja", where entry[4] is
    // "U".
    if (std::strncmp(entry, name, length) == 0 && entry[length] == '=') return true;
  }
  return false;
}

RunResult run_kavo_binary(const std::vector<std::string>& arguments,
                          const std::vector<std::string>& environment,
                          const std::function<void()>& in_child) {
  return run_program(KAVO_BINARY, arguments, environment, in_child);
}

FaultRun run_fault_program(const std::vector<std::string>& arguments,
                           std::vector<std::string> environment) {
  static const std::string kCallsLine = "host calls: ";
  environment.push_back("KAVO_TEST_CALLS=1");
  FaultRun result;
  result.run = run_program(KAVO_FAULT_BINARY, arguments, environment);
  // Only the line itself is taken away: a sanitizer's report after it stays to be seen.
  std::string& err = result.run.err;
  // Searches from the end, so that the same words earlier in the output are left alone. A line
  // without its newline counts as incomplete: calls stays -1 and err is kept whole.
  const std::size_t line = err.rfind(kCallsLine);
  const std::size_t end = line == std::string::npos ? line : err.find('\n', line);
  if (end != std::string::npos) {
    // For "host calls: 12" and a newline at the start of err, line is 0 and end is 14: the number
    // is read from offset 12 and 15 characters are erased, newline included.
    result.calls = std::stol(err.substr(line + kCallsLine.size()));
    err.erase(line, end + 1 - line);
  }
  return result;
}

// For example, the third call failing once with error 5 gives "KAVO_TEST_FAULT=3,5,once".
std::string fault_variable(long nth, int error_number, bool from_then_on) {
  return "KAVO_TEST_FAULT=" + std::to_string(nth) + "," + std::to_string(error_number) +
         (from_then_on ? ",always" : ",once");
}

// Here and in the functions below, the expected words come from the shared text tables, not from
// copies, so a change of wording there changes what the tests expect too.
std::string banner() {
  return banner_text.japanese;
}

std::string usage() {
  return usage_text.japanese;
}

std::string searching(const std::string& pattern) {
  return printed(searching_format.japanese, pattern.c_str());
}

std::string found_count(int count) {
  return printed(found_count_format.japanese, count);
}

std::string search_line(const std::string& pattern, int count) {
  return searching(pattern) + found_count(count);
}

std::string search_finding_nothing(const std::string& pattern) {
  return searching(pattern) + message(DIAG_NOT_FOUND, pattern) + found_count(0);
}

std::string finished() {
  return finished_text.japanese;
}

// The escapes follow each other with nothing between them, since the words of a diagnostic go to
// standard output.
std::string error_escapes() {
  return std::string(kRed) + kNormal;
}

std::string warning_escapes() {
  return std::string(kRed) + kYellow + kNormal;
}

Bytes converted_image(const Bytes& image) {
  return reference_converted(image);
}

// Compares in both directions: the first loop finds missing and differing files, the second finds
// extra ones. No failure here ends the test, so one call reports them all.
void expect_files(const Files& expected) {
  Files actual = snapshot_folder(".");
  for (const auto& entry : expected) {
    auto found = actual.find(entry.first);
    if (found == actual.end()) {
      ADD_FAILURE() << "missing file " << entry.first;
    } else {
      // Compares inside EXPECT_TRUE so that a failure prints the sizes instead of dumping both
      // contents.
      EXPECT_TRUE(found->second == entry.second)
          << "content of " << entry.first << " differs (" << found->second.size() << " bytes, "
          << entry.second.size() << " expected)";
    }
  }
  for (const auto& entry : actual) {
    EXPECT_TRUE(expected.count(entry.first) == 1) << "unexpected file " << entry.first;
  }
}

void expect_run(const RunResult& run, const std::string& out, const std::string& err, int status) {
  EXPECT_EQ(run.out, out);
  EXPECT_EQ(run.err, err);
  EXPECT_EQ(run.status, status);
}

// Finds each message by the fixed text after its name, then goes back to the "[" that opens it.
// Each code must have a text with a "%s", and no other placeholder after it, since the rest is
// matched literally.
std::vector<Report> reports_in(const std::string& out, const std::vector<int>& codes) {
  std::vector<Report> found;
  for (int code : codes) {
    const std::string format = diagnostic_text(code)->japanese;
    const std::string text = format.substr(format.find("%s") + 2);
    for (std::size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) {
      // The nearest "[" before the text opens the message. With "[A.CM6" at the start of out, open
      // is 0 and at is 6, so the name is the 5 characters from offset 1.
      const std::size_t open = out.rfind('[', at);
      if (open == std::string::npos) continue;
      found.push_back(Report{code, out.substr(open + 1, at - open - 1), open});
    }
  }
  // Reports are grouped by code and only within one code follow their position; compare their at
  // fields to learn the order of printing.
  return found;
}

// The list is kept by hand: a new error code must be added here, or its reports go unnoticed by
// the tests that use this.
std::vector<Report> errors_in(const std::string& out) {
  return reports_in(
      out, {DIAG_NOT_FOUND, DIAG_SHORT_FILE, DIAG_CANNOT_OPEN, DIAG_NOT_MT32_SEQUENCE,
            DIAG_NOT_MT32_CONTROL, DIAG_ALREADY_D_SERIES, DIAG_CANNOT_WRITE, DIAG_BAD_TABLE_VALUE});
}

// Looks for plain, case-sensitive substrings: "Sanitizer" is part of names such as
// AddressSanitizer, and "terminate called" opens the GNU C++ run-time's message about an uncaught
// exception.
bool has_sanitizer_report(const std::string& err) {
  for (const char* mark : {"Sanitizer", "runtime error:", "terminate called"}) {
    if (err.find(mark) != std::string::npos) return true;
  }
  return false;
}
