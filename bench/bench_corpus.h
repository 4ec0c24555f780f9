// The songs of the batch benchmark, made by make_bench_corpus: the batches, their lower-case
// twins, the songs of one size for the memory check, and the disk that they take.
#ifndef KAVO_BENCH_BENCH_CORPUS_H_
#define KAVO_BENCH_BENCH_CORPUS_H_

#include <cstddef>
#include <string>

constexpr std::size_t kControlImageBytes = 22601;
// Sizes of the songs of the memory check: both fill every stream buffer (64 KiB; a smaller
// file leaves part of a buffer untouched, which shows as less resident memory), and the
// second is five times the largest song of the corpus, near the largest that 18 track
// blocks can hold.
constexpr long kSmallSongBytes = 100 * 1000;
constexpr long kLargeSongBytes = 1000 * 1000;

// Makes count songs into folder (and their lower-case twins into lower_folder when given)
// with the maker program; sizes, when given, is its --sizes (MIN:MAX bytes of a sequence).
bool make_corpus(const std::string& maker, long count, const std::string& folder,
                 const std::string& lower_folder, const std::string& sizes = "");

// Whether folder work has the free disk that the largest batch takes; tells on standard error
// when it has not. A disk whose free space cannot be read counts as large enough.
bool corpus_fits(const std::string& work, long largest_batch);

#endif  // KAVO_BENCH_BENCH_CORPUS_H_
