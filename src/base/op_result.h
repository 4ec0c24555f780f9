// The result of an operation on files (a conversion, a listing, a copy, a table load): what
// happened, and which of its files it happened to. The operations report their problems
// themselves; the result is for the caller that decides what follows.
#ifndef KAVO_BASE_OP_RESULT_H_
#define KAVO_BASE_OP_RESULT_H_

enum OpOutcome {
  OP_DONE,               // the work was done
  OP_NOT_FOUND,          // a file to be read could not be opened
  OP_SHORT_FILE,         // a file ended before its layout did, or a read of it failed
  OP_CANNOT_OPEN,        // a file to be written could not be opened, or was refused
  OP_CANNOT_WRITE,       // a write failed: the file was left as it was
  OP_SAME_FILE,          // a copy's target is its source: nothing was done
  OP_NOT_MT32_SEQUENCE,  // the song names no MT-32 control file: passed on unchanged
  OP_ALREADY_D_SERIES,   // the song names a D-110 control file already: passed on unchanged
  OP_NOT_MT32_CONTROL,   // the control file is no MT-32 control image: nothing was made
  OP_BAD_TABLE_VALUE,    // a value line of a table text holds no value of its entry
};

// Which file of the operation the outcome is about.
enum OpFile {
  OP_FILE_NONE,         // none: the work was done
  OP_FILE_INPUT,        // the file read: the song, the control file, the source, the table text
  OP_FILE_OUTPUT,       // the file written: the song's output, the new control file, the target
  OP_FILE_CONTROL,      // of a song: the MT-32 control file it names
  OP_FILE_NEW_CONTROL,  // of a song: the D-110 control file made from it
};

struct OpResult {
  OpOutcome what;
  OpFile file;
};

constexpr OpResult kOpDone = {OP_DONE, OP_FILE_NONE};

inline bool operator==(const OpResult& a, const OpResult& b) {
  return a.what == b.what && a.file == b.file;
}
inline bool operator!=(const OpResult& a, const OpResult& b) {
  return !(a == b);
}

#endif  // KAVO_BASE_OP_RESULT_H_
