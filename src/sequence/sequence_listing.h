// The listing line of one sequence: path, title, size and control-file name.
#ifndef KAVO_SEQUENCE_SEQUENCE_LISTING_H_
#define KAVO_SEQUENCE_SEQUENCE_LISTING_H_

#include <cstdint>

#include "base/op_result.h"

// Widths of the path and title fields of a listing line.
constexpr int kListingPathWidth = 24;
constexpr int kListingTitleWidth = 30;

// Prints the listing line of the sequence at path with the size the search gave; done, or
// what was reported instead: the file not found, or shorter than a header.
OpResult list_sequence(const char* path, std::int32_t size);
// The same for the sequence name of folder (one component, used as it stands), shown as path.
OpResult list_sequence_in(const char* folder, const char* name, const char* path,
                          std::int32_t size);

#endif  // KAVO_SEQUENCE_SEQUENCE_LISTING_H_
