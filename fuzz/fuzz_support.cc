// Fuzz helpers of every platform: the check that ends a run, and the program's state and
// console put back before each input.
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/diagnostics.h"
#include "host/host.h"
#include "host/host_testing.h"
#include "tables/conversion_tables.h"

namespace {

std::string captured_output;
std::string captured_errors;

}  // namespace

void fuzz_fail(const char* what) {
  host_console_capture(nullptr, nullptr);
  host_console_printf(HOST_STDERR, "fuzz invariant broken: %s\n", what);
  std::abort();
}

void fuzz_reset_program() {
  host_inject_fault(0, 0, false);
  host_forget_outputs();
  error_count = 0;
  conversion_tables = builtin_conversion_tables;
  captured_output.clear();
  captured_errors.clear();
  host_console_capture(&captured_output, &captured_errors);
}

const std::string& fuzz_console_output() {
  return captured_output;
}

bool fuzz_file_exists(const char* path) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}
