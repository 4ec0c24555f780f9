// The plain copy of a file, refused onto the file itself.
#ifndef KAVO_SEQUENCE_FILE_COPY_H_
#define KAVO_SEQUENCE_FILE_COPY_H_

// Result of copy_file when source and target are the same file.
constexpr int kCopySameFile = 255;
// Copies source to target byte for byte; 0, kCopySameFile, or the errno of the failure.
// Each path is split into its directory part and last component.
int copy_file(const char* source_path, const char* target_path);
// Copies the file source_name of source_folder to target_name of target_folder, each name
// one component used as it stands. Source and target are the same file when their opens
// find one file (nothing is then changed); the target is refused by its open as an output of
// a sequence (no link elsewhere, no special file, no second name of another file, nothing
// that the run has written before), and *target_refused, when given, tells so.
int copy_file_in(const char* source_folder, const char* source_name, const char* target_folder,
                 const char* target_name, bool* target_refused = nullptr);

#endif  // KAVO_SEQUENCE_FILE_COPY_H_
