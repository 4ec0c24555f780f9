// The table text: the conversion tables printed as one labelled value a line, and loaded
// back from such a text.
#ifndef KAVO_TABLES_TABLE_TEXT_H_
#define KAVO_TABLES_TABLE_TEXT_H_

#include <cstddef>

#include "base/op_result.h"
#include "tables/conversion_tables.h"

// Number of value lines that a load reads.
constexpr int kTableValueLines = 516;

// Prints the tables as table text on standard output, a value line for each entry of every
// map (the upper half of the PCM map among them, which a load passes over).
void print_tables();
// Loads the tables from the table text file_name, as read_tables reads it; done with the
// tables loaded. Otherwise what read_tables tells, with the tables as they were:
// a table that did not load as written would make every song of the run wrong, and its
// caller ends the run.
OpResult load_tables(const char* file_name);
// Reads the table text file_name over *tables, reporting every problem: a file that cannot
// be opened, a value line that holds no number of its entry's range (with its line number),
// a file that ends before its last value line (once). Done when nothing was reported;
// otherwise the file not found, a bad value line, or (when every value line held its value)
// a file that ended early.
OpResult read_tables(const char* file_name, ConversionTables* tables);

// What a line of a table text holds once its comments and everything from a CR on are gone.
enum TableLineKind {
  TABLE_LINE_EMPTY,   // nothing, or blanks and tabs only: skipped
  TABLE_LINE_NUMBER,  // a whole number (a sign and decimal digits), blanks and tabs around it
  TABLE_LINE_BAD,     // anything else: a value line without a value
};

// The scan of one line, fed its bytes one at a time as they come, so that a line of any
// length is judged whole without being held. A comment "/*...*/" is deleted, its closing
// mark may share the opening asterisk ("/*/"), and one left open takes the rest of the line.
struct TableLineScan {
  bool slash = false;       // a "/" outside comments waits for the byte after it
  bool in_comment = false;  // inside "/*...": bytes are dropped until "*/"
  bool star = false;        // in a comment, the byte before was "*"
  bool cut = false;         // a CR outside comments ended the line's text
  int phase = 0;            // of the number: before it, sign, digits, after it, bad
  bool negative = false;
  int magnitude = 0;  // the digits' value, held at kTableNumberLimit once beyond it
};
// A number beyond every entry's range: the digits of a longer number stop counting here.
constexpr int kTableNumberLimit = 1000;

// Takes the next byte of the line (the line end, LF, not included).
void scan_table_byte(TableLineScan* scan, unsigned char byte);
// The kind of the line whose bytes the scan has taken, and for a number its value in *number
// (beyond -kTableNumberLimit..kTableNumberLimit, held at the limit).
TableLineKind finish_table_line(const TableLineScan& scan, int* number);
// The same for a line held whole: length bytes, without its LF.
TableLineKind scan_table_line(const char* bytes, std::size_t length, int* number);

#endif  // KAVO_TABLES_TABLE_TEXT_H_
