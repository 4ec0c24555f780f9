// The console texts of the program beside its diagnostics, as the Shift-JIS bytes that it
// writes. Their wording lives in base/console_texts.def, one record for each constant here;
// the build makes the bytes.
#ifndef KAVO_BASE_TEXTS_H_
#define KAVO_BASE_TEXTS_H_

// The banner, with its line end.
extern const char banner_text[];
// The usage text, 16 lines, each with its line end.
extern const char usage_text[];
// Conversion mode, before the search, with the search pattern; no line end.
extern const char searching_format[];
// Conversion mode, after the search, with the number of files found.
extern const char found_count_format[];
// Conversion mode, after the last file.
extern const char finished_text[];
// An unknown value of KAVO_CHARSET, told on standard error with that value.
extern const char unknown_charset_format[];
// Before a sequence is converted: its path, control-file name and title.
extern const char file_block_format[];
// Before a control file is converted, with the control file's base name.
extern const char control_line_format[];
// The label of the progress line of the track copy.
extern const char track_label_text[];
// A track's number on the progress line.
extern const char track_number_format[];
// A listing line: path, title, size and control-file name, the first two with their widths.
extern const char listing_line_format[];
// Table text lines, one value each: reverb mode, rhythm set, timbre (with its name), key
// shift, PCM wave.
extern const char reverb_format[];
extern const char rhythm_format[];
extern const char timbre_format[];
extern const char key_shift_format[];
extern const char pcm_format[];

#endif  // KAVO_BASE_TEXTS_H_
