// The conversion of one sequence: its control-file name pointed at a new D-110 control file
// made from its MT-32 one, the tracks passed through unchanged.
#ifndef KAVO_SEQUENCE_SEQUENCE_CONVERSION_H_
#define KAVO_SEQUENCE_SEQUENCE_CONVERSION_H_

// Converts the sequence at input_path into output_name in the current folder, with its
// control file from the folder of input_path that holds the found name output_name; returns
// 0, or the code of the diagnostic that ended the work (1, 3, 4, 6; 2 when a read failed, as
// opposed to a file that is merely short; 7 when the output was not written whole). The
// output is written beside its place and put there whole, or not at all. A song in the
// current folder is rewritten only when its control file was made whole (or none was to be
// made) and its header read whole; otherwise it keeps every byte, and the result is the code
// that stopped it.
int convert_sequence(const char* output_name, const char* input_path);
// The same for the song found_name of input_folder (the folder as the user spelled it, in
// DOS terms), shown as input_path: the found name is one component, used as it stands, and
// the output's name; the control file is looked for in input_folder.
int convert_sequence_in(const char* input_folder, const char* found_name, const char* input_path);

#endif  // KAVO_SEQUENCE_SEQUENCE_CONVERSION_H_
