// The console texts of the program beside its diagnostics, in Japanese (the Shift-JIS bytes
// that it writes) and English. Their wording lives in base/console_texts.def, one record for
// each constant here; the build makes the bytes. own_text picks the form to write.
#ifndef KAVO_BASE_TEXTS_H_
#define KAVO_BASE_TEXTS_H_

#include "base/output_charset.h"

// The banner, with its line end.
extern const OwnText banner_text;
// The usage text, each line with its line end (16 lines in Japanese).
extern const OwnText usage_text;
// Conversion mode, before the search, with the search pattern; no line end.
extern const OwnText searching_format;
// Conversion mode, after the search, with the number of files found.
extern const OwnText found_count_format;
// Conversion mode, in place of the search line: a name given that is a file but no sequence,
// with that name.
extern const OwnText passed_over_format;
// Conversion mode, after the last file.
extern const OwnText finished_text;
// An unknown value of KAVO_CHARSET, told on standard error with that value.
extern const OwnText unknown_charset_format;
// An unknown value of KAVO_COLOR, told on standard error with that value.
extern const OwnText unknown_color_format;
// Before a sequence is converted: its path, control-file name and title.
extern const OwnText file_block_format;
// Before a control file is converted, with the control file's base name.
extern const OwnText control_line_format;
// The label of the progress line of the track copy.
extern const OwnText track_label_text;
// A track's number on the progress line.
extern const OwnText track_number_format;
// A listing line: path, title, size and control-file name, the first two with their widths.
extern const OwnText listing_line_format;
// Table text lines, one value each: reverb mode, rhythm set, timbre (with its name), key
// shift, PCM wave.
extern const OwnText reverb_format;
extern const OwnText rhythm_format;
extern const OwnText timbre_format;
extern const OwnText key_shift_format;
extern const OwnText pcm_format;

#endif  // KAVO_BASE_TEXTS_H_
