// The conversion of one sequence: its control-file name pointed at a new D-110 control file
// made from its MT-32 one, the tracks passed through unchanged.
#ifndef KAVO_SEQUENCE_SEQUENCE_CONVERSION_H_
#define KAVO_SEQUENCE_SEQUENCE_CONVERSION_H_

#include "base/op_result.h"
#include "sequence/sequence_header.h"
#include "util/path.h"

// What a song is, by the control-file name and the marker of its header.
enum SongCase {
  SONG_TO_CONVERT,        // names an MT-32 control file, or none (MT32.CM6): both converted
  SONG_CONVERTED_BEFORE,  // carries the marker of an earlier conversion: no control file made
  SONG_NOT_MT32,          // names a path, a name without extension, or no .CM6: copied as is
  SONG_ALREADY_D_SERIES,  // names a D-110 control file (.110): copied as is
};

// What the conversion of a song does, decided from its header and its names alone. The names
// past the case are set only for the cases they serve.
struct SongPlan {
  SongCase song_case;
  char control_name[kControlNameTextSize];      // as the header names it, blanks removed
  char base_name[kControlNameTextSize];         // of the control file, as the song writes it
  char new_control_name[kControlNameTextSize];  // what the converted header names
  // The .CM6 beside the song (the folder of the input path, then the base name as the system
  // calls it), held whole; control_path_fits tells whether it fits a path buffer, as it must
  // to be opened.
  char control_path[kNameSize + kControlNameTextSize];
  bool control_path_fits;
  char control_spelled[kNameSize];  // its name as the song spells it, tried first
  char control_target[kNameSize];   // the .110 to write in the current folder
};

// Decides what the conversion of the song whose header is header does: the song found as
// found_name (one component) at input_path.
SongPlan plan_song(const SequenceHeader& header, const char* input_path, const char* found_name);

// Converts the sequence at input_path into output_name in the current folder, with its
// control file from the folder of input_path that holds the found name output_name. Done, or
// what ended the work: the song not found, its header not read (a read failed, as opposed to
// a file that is merely short), its output not opened or not written whole, or a song of no
// MT-32 control file or of a D-110 one (copied unchanged). The output is written beside its
// place and put there whole, or not at all. A song in the current folder is rewritten only
// when its control file was made whole (or none was to be made) and its header read whole;
// otherwise it keeps every byte, and the result is what stopped it.
OpResult convert_sequence(const char* output_name, const char* input_path);
// The same for the song found_name of input_folder (the folder as the user spelled it, in
// DOS terms), shown as input_path: the found name is one component, used as it stands, and
// the output's name; the control file is looked for in input_folder.
OpResult convert_sequence_in(const char* input_folder, const char* found_name,
                             const char* input_path);

#endif  // KAVO_SEQUENCE_SEQUENCE_CONVERSION_H_
