// Benchmarks of the in-memory core: translating one control image through the tables,
// cleaning and converting one table line, and matching one wildcard. None of them touches a
// file, so a change to the core shows in these numbers without the noise of the disk.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "control/control_image.h"
#include "control/control_conversion.h"
#include "base/diagnostics.h"
#include "base/output_charset.h"
#include "base/texts.h"
#include "driver/driver.h"
#include "util/path.h"
#include "util/text.h"
#include "host/host.h"
#include "host/host_testing.h"
#include "song_maker.h"
#include "tables/conversion_tables.h"
#include "tables/table_text.h"

namespace {

// The head of one generated MT-32 image, copied afresh before every conversion: converting
// the same buffer again would feed the converter its own output.
void BM_convert_control_head(benchmark::State& state) {
  const Bytes image = make_control_image(static_cast<std::uint32_t>(state.range(0)));
  unsigned char head[kControlHeadSize];
  for (auto _ : state) {
    std::memcpy(head, image.data(), kControlHeadSize);
    convert_control_head(head, builtin_conversion_tables);
    benchmark::DoNotOptimize(head);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kControlHeadSize);
}
BENCHMARK(BM_convert_control_head)->Arg(1)->Arg(1993);

// The lines of the printed built-in tables: the mix of labels and values that a load meets.
std::vector<std::string> printed_table_lines() {
  std::string text;
  host_console_capture(&text, nullptr);
  print_tables();
  host_console_capture(nullptr, nullptr);
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(start, end - start));
    start = end;
  }
  return lines;
}

// One line as the loader treats it: its bytes scanned for comments and its number. The
// lines of the printed tables are taken in turn.
void BM_clean_table_line(benchmark::State& state) {
  const std::vector<std::string> lines = printed_table_lines();
  std::size_t next = 0;
  for (auto _ : state) {
    const std::string& source = lines[next];
    next = next + 1 == lines.size() ? 0 : next + 1;
    int number = 0;
    benchmark::DoNotOptimize(scan_table_line(source.data(), source.size() - 1, &number));
    benchmark::DoNotOptimize(number);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_clean_table_line);

struct WildcardCase {
  const char* label;
  const char* pattern;
  const char* text;
};

// The pattern of a batch against names of a folder, and the worst that a star meets: a
// pattern that almost matches at every position.
const WildcardCase wildcard_cases[] = {
    {"batch pattern, a sequence", "*.RCP", "sng00001.rcp"},
    {"batch pattern, a control file", "*.RCP", "sng00001.cm6"},
    {"question marks and stars", "S?G*1.R*P", "SNG00001.RCP"},
    {"exact name", "SNG00001.RCP", "sng00001.rcp"},
    {"star backtracking", "*A*A*A*B", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"},
};

void BM_wildcard_match(benchmark::State& state) {
  const WildcardCase& test = wildcard_cases[state.range(0)];
  state.SetLabel(test.label);
  for (auto _ : state) {
    benchmark::DoNotOptimize(host_wildcard_match(test.pattern, test.text));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_wildcard_match)
    ->DenseRange(0, static_cast<int>(sizeof wildcard_cases / sizeof wildcard_cases[0]) - 1);

}  // namespace

BENCHMARK_MAIN();
