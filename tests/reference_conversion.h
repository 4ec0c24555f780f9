// A second, separate conversion of MT-32 control images into D-110 ones, for the tests'
// expectations: it has its own layout offsets and its own copy of the built-in tables, and
// uses nothing of the program's control or table code, so that an expected .110 never comes
// from the code under test.
#ifndef KAVO_TESTS_REFERENCE_CONVERSION_H_
#define KAVO_TESTS_REFERENCE_CONVERSION_H_

#include "song_maker.h"
#include "tables/conversion_tables.h"

// The built-in tables, typed in here apart from the program's.
const ConversionTables& reference_builtin_tables();
// The 22,601-byte .110 that image becomes through tables: image is first cut or padded with
// zeros to 22,601 bytes, as the program fills what a short source lacks.
Bytes reference_converted(const Bytes& image, const ConversionTables& tables);
// The same through reference_builtin_tables().
Bytes reference_converted(const Bytes& image);

#endif  // KAVO_TESTS_REFERENCE_CONVERSION_H_
