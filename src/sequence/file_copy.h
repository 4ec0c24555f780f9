// The plain copy of a file, refused onto the file itself.
#ifndef KAVO_SEQUENCE_FILE_COPY_H_
#define KAVO_SEQUENCE_FILE_COPY_H_

// Whether both paths name the same file; a doubt (a path that exists but cannot be
// examined) counts as the same file, so that neither is emptied for the other.
bool same_file(const char* path_a, const char* path_b);
// Result of copy_file when source and target are the same file.
constexpr int kCopySameFile = 255;
// Copies source to target byte for byte; 0, kCopySameFile, or the errno of the failure.
int copy_file(const char* source_path, const char* target_path);

#endif  // KAVO_SEQUENCE_FILE_COPY_H_
