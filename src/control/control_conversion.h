// The conversion of an MT-32 control image into a D-110 one through the conversion tables.
#ifndef KAVO_CONTROL_CONTROL_CONVERSION_H_
#define KAVO_CONTROL_CONTROL_CONVERSION_H_

#include <cstddef>

#include "base/op_result.h"
#include "host/host.h"
#include "tables/conversion_tables.h"

// Converts a head of kControlHeadSize bytes in place through tables.
void convert_control_head(unsigned char* head, const ConversionTables& tables);

// Whether the first size bytes of a file begin as an MT-32 control image of the sequencer
// does: its mark, its kind and the label of an MT-32 or CM-64 (kControlCheckedSize bytes).
bool is_mt32_control_image(const unsigned char* bytes, std::size_t size);

// Converts the .CM6 at source_path into target_name through the program's tables; done only
// when the target was written whole and is in place. Otherwise what stopped it, reported:
// the source (OP_FILE_INPUT) not found, a read of it failed, or no MT-32 control image (told
// before the target is opened); the target (OP_FILE_OUTPUT) cannot be opened, or a write
// failed. The target is then left as it was. source_path is split into its directory part
// and last component.
OpResult convert_control_file(const char* source_path, const char* target_name);
// The same for the control file source_name of source_folder (one component, found whatever
// its case with its own spelling first), shown as source_path in messages. The target, a
// name in the current folder, is refused by its open when it is the source or anything but
// a regular file of one name, and when it is song, the sequence whose control file this is.
// *source_identity, when given, receives the identity of the source once it is open.
OpResult convert_control_file_in(const char* source_folder, const char* source_name,
                                 const char* source_path, const char* target_name,
                                 const HostFileIdentity* song = nullptr,
                                 HostFileIdentity* source_identity = nullptr);

#endif  // KAVO_CONTROL_CONTROL_CONVERSION_H_
