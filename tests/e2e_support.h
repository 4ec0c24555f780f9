// Expectations shared by the end-to-end tests: what kavo prints and leaves for a song.
#ifndef KAVO_TESTS_E2E_SUPPORT_H_
#define KAVO_TESTS_E2E_SUPPORT_H_

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "control/control_image.h"
#include "control/control_conversion.h"
#include "base/diagnostics.h"
#include "base/output_charset.h"
#include "base/texts.h"
#include "driver/driver.h"
#include "util/path.h"
#include "util/text.h"
#include "sequence/sequence_header.h"
#include "sequence/sequence_conversion.h"
#include "sequence/sequence_listing.h"
#include "sequence/file_copy.h"
#include "test_support.h"

using Files = std::map<std::string, Bytes>;

inline std::string banner() {
  return banner_text.japanese;
}

// The line of the search and the count, and its two parts.
inline std::string searching(const std::string& pattern) {
  return printed(searching_format.japanese, pattern.c_str());
}
inline std::string found_count(int count) {
  return printed(found_count_format.japanese, count);
}
inline std::string search_line(const std::string& pattern, int count) {
  return searching(pattern) + found_count(count);
}

// The usage text as the program prints it by default.
inline std::string usage() {
  return usage_text.japanese;
}

inline std::string finished() {
  return finished_text.japanese;
}

inline std::string file_block(const std::string& path, const std::string& control,
                              const std::string& title) {
  return printed(file_block_format.japanese, path.c_str(), control.c_str(), title.c_str());
}
inline std::string control_line(const std::string& base) {
  return printed(control_line_format.japanese, base.c_str());
}
inline std::string track_line() {
  std::string line = track_label_text.japanese;
  for (int n = 1; n <= 18; ++n) line += printed(track_number_format.japanese, n);
  return line + "\n";
}

// A diagnostic as it reaches standard output, and its escapes on standard error.
inline std::string message(int code, const std::string& name) {
  return reported(code, name);
}
inline std::string error_escapes() {
  return std::string(kRed) + kNormal;
}
inline std::string warning_escapes() {
  return std::string(kRed) + kYellow + kNormal;
}

// The sequence with a new control-file name written at its place, zero byte included.
inline Bytes renamed(Bytes sequence, const std::string& name) {
  for (std::size_t i = 0; i <= name.size(); ++i) {
    sequence[kControlFileNameOffset + i] = i < name.size() ? name[i] : 0;
  }
  return sequence;
}

// The D-110 image that a complete .CM6 turns into with the built-in tables.
inline Bytes converted_image(const Bytes& image) {
  Bytes target = image;
  target.resize(kControlImageSize);
  convert_control_head(target.data(), builtin_conversion_tables);
  return target;
}

// Compares every file below the current folder with expected, byte for byte.
inline void expect_files(const Files& expected) {
  Files actual = snapshot_folder(".");
  for (const auto& entry : expected) {
    auto found = actual.find(entry.first);
    if (found == actual.end()) {
      ADD_FAILURE() << "missing file " << entry.first;
    } else {
      EXPECT_TRUE(found->second == entry.second)
          << "content of " << entry.first << " differs (" << found->second.size() << " bytes, "
          << entry.second.size() << " expected)";
    }
  }
  for (const auto& entry : actual) {
    EXPECT_TRUE(expected.count(entry.first) == 1) << "unexpected file " << entry.first;
  }
}

inline void expect_run(const RunResult& run, const std::string& out, const std::string& err,
                       int status) {
  EXPECT_EQ(run.out, out);
  EXPECT_EQ(run.err, err);
  EXPECT_EQ(run.status, status);
}

#endif  // KAVO_TESTS_E2E_SUPPORT_H_
