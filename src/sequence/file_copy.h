// The plain copy of a file, refused onto the file itself.
#ifndef KAVO_SEQUENCE_FILE_COPY_H_
#define KAVO_SEQUENCE_FILE_COPY_H_

#include "base/op_result.h"

// Copies source to target byte for byte, reporting nothing; done, OP_SAME_FILE when source
// and target are the same file (nothing is then changed), or what failed and in which file:
// the source (OP_FILE_INPUT) not opened or not read, the target (OP_FILE_OUTPUT) not opened
// or not written. errno then holds the system's reason (0 when done). Each path is split
// into its directory part and last component.
OpResult copy_file(const char* source_path, const char* target_path);
// Copies the file source_name of source_folder to target_name of target_folder, each name
// one component used as it stands. Source and target are the same file when their opens
// find one file; the target is refused by its open as an output of a sequence (no link
// elsewhere, no special file, no second name of another file, nothing that the run has
// written before), which is OP_CANNOT_OPEN of OP_FILE_OUTPUT.
OpResult copy_file_in(const char* source_folder, const char* source_name, const char* target_folder,
                      const char* target_name);

#endif  // KAVO_SEQUENCE_FILE_COPY_H_
