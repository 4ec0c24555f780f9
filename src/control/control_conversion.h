// The conversion of an MT-32 control image into a D-110 one through the conversion tables.
#ifndef KAVO_CONTROL_CONTROL_CONVERSION_H_
#define KAVO_CONTROL_CONTROL_CONVERSION_H_

#include "tables/conversion_tables.h"

// Converts a head of kControlHeadSize bytes in place through tables.
void convert_control_head(unsigned char* head, const ConversionTables& tables);

// Converts the .CM6 at source_path into target_name through the program's tables; 0 when the
// conversion ran to its end, 1 when the source, 3 when the target cannot be opened.
// source_path is split into its directory part and last component.
int convert_control_file(const char* source_path, const char* target_name);
// The same for the control file source_name of source_folder (one component, found whatever
// its case with its own spelling first), shown as source_path in messages. The target, a
// name in the current folder, is refused by its open when it is the source or anything but
// a regular file of one name.
int convert_control_file_in(const char* source_folder, const char* source_name,
                            const char* source_path, const char* target_name);

#endif  // KAVO_CONTROL_CONTROL_CONVERSION_H_
