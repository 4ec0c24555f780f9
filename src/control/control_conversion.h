// The conversion of an MT-32 control image into a D-110 one through the conversion tables.
#ifndef KAVO_CONTROL_CONTROL_CONVERSION_H_
#define KAVO_CONTROL_CONTROL_CONVERSION_H_

#include <cstddef>

#include "tables/conversion_tables.h"

// Converts a head of kControlHeadSize bytes in place through tables.
void convert_control_head(unsigned char* head, const ConversionTables& tables);

// Whether the first size bytes of a file begin as an MT-32 control image of the sequencer
// does: its mark, its kind and the label of an MT-32 or CM-64 (kControlCheckedSize bytes).
bool is_mt32_control_image(const unsigned char* bytes, std::size_t size);

// Converts the .CM6 at source_path into target_name through the program's tables; 0 when the
// conversion ran to its end, 1 when the source cannot be opened, 5 when it is no MT-32
// control image (checked before the target is opened), 3 when the target cannot be opened.
// source_path is split into its directory part and last component.
int convert_control_file(const char* source_path, const char* target_name);
// The same for the control file source_name of source_folder (one component, found whatever
// its case with its own spelling first), shown as source_path in messages. The target, a
// name in the current folder, is refused by its open when it is the source or anything but
// a regular file of one name.
int convert_control_file_in(const char* source_folder, const char* source_name,
                            const char* source_path, const char* target_name);

#endif  // KAVO_CONTROL_CONTROL_CONVERSION_H_
