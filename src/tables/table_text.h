// The table text: the conversion tables printed as one labelled value a line, and loaded
// back from such a text.
#ifndef KAVO_TABLES_TABLE_TEXT_H_
#define KAVO_TABLES_TABLE_TEXT_H_

#include <cstdint>

#include "host/host.h"

// Size of the line buffer of the table loader.
constexpr int kTableLineSize = 256;
// Number of value lines that a load reads.
constexpr int kTableValueLines = 516;

// Prints the tables as table text (644 lines) on standard output; returns 0.
int print_tables();
// Loads the tables from the table text file_name; returns 0. When the file cannot be opened
// the program ends with error_count as its status.
int load_tables(const char* file_name);
// Reads the next value line of file into line (kTableLineSize), cleaned; 0, or 2 at the end
// of the file (reported as a short file under file_name). While *at_start (when given) is
// true the file's first line is still to come: a byte-order mark before it is skipped, and
// *at_start cleared.
int read_table_line(const char* file_name, HostStream* file, char* line, bool* at_start = nullptr);
// Deletes a UTF-8 byte-order mark (EF BB BF) at the start of line in place.
void skip_byte_order_mark(char* line);
// Deletes every comment "/*...*/" of a line in place.
void strip_comments(char* line);
// Ends text at its first CR or LF.
void cut_at_line_end(char* text);
// The number at the start of a cleaned value line as atoi reads it (blanks and tabs skipped,
// an optional sign, decimal digits up to the first other byte, 0 without digits), reduced to
// its low 8 bits.
std::uint8_t table_value(const char* text);

#endif  // KAVO_TABLES_TABLE_TEXT_H_
