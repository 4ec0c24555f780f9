// The table of the batch benchmark on standard output: its heading, one row per case and
// batch size, and the verdict on each target.
#ifndef KAVO_BENCH_BENCH_TABLE_H_
#define KAVO_BENCH_BENCH_TABLE_H_

#include <string>
#include <vector>

#include "bench_runs.h"

// Rows of the baseline binary begin with this.
constexpr char kBaselinePrefix[] = "base ";

// The machine, how the figures are made, and the heads of the columns.
void print_heading(int reps);
// The line of a batch's corpus: its songs, its bytes and the seconds it took to make.
void print_corpus_line(long songs, long long bytes, double seconds);
// One row; copy_seconds is the median of cp at the same size, input_bytes those of its corpus.
void print_row(const Row& row, double copy_seconds, long long input_bytes);
// Whether each target is met, from the rows of every size and the peaks of the memory check
// (memory_songs songs of kSmallSongBytes and of kLargeSongBytes).
void print_targets(const std::vector<long>& sizes, const std::vector<Row>& rows, long memory_songs,
                   long small_peak, long large_peak);
// The load of the machine at the end.
void print_closing();

#endif  // KAVO_BENCH_BENCH_TABLE_H_
