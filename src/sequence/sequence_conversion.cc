// The conversion of one sequence: the control-file name is pointed at a new D-110 control
// file, which is made from the song's MT-32 control file, and the tracks are streamed
// through unchanged.
#include "sequence/sequence_conversion.h"

#include <cstring>

#include "base/diagnostics.h"
#include "base/output_charset.h"
#include "base/texts.h"
#include "control/control_conversion.h"
#include "host/host.h"
#include "sequence/file_copy.h"
#include "sequence/sequence_header.h"
#include "util/ascii.h"
#include "util/path.h"
#include "util/text.h"

namespace {

// Extensions, compared by their first three characters with ASCII case ignored.
constexpr std::size_t kExtensionCompared = 3;
constexpr char kMt32Extension[] = "CM6";
// Base name of the control file of a song that names none.
constexpr char kDefaultBaseName[] = "MT32";

// Whether the first three characters of extension are wanted; a shorter one never is.
bool extension_is(const char* extension, const char* wanted) {
  for (std::size_t i = 0; i < kExtensionCompared; ++i) {
    unsigned char have = static_cast<unsigned char>(extension[i]);
    if (have == 0) return false;
    if (ascii_upper(have) != ascii_upper(static_cast<unsigned char>(wanted[i]))) return false;
  }
  return true;
}

// Copies an unchanged sequence, reported with code, and reports a failed copy; the result
// is what the song is.
OpResult copy_unchanged(HostStreamPtr& input, const char* input_folder, const char* output_name,
                        const char* input_path, DiagCode code, OpOutcome what) {
  report(input_path, code);
  host_stream_close(input);
  const OpResult copied = copy_file_in(input_folder, output_name, "", output_name);
  if (copied.what == OP_SAME_FILE) {
    report(input_path, DIAG_NOT_COPIED);
  } else if (copied.what == OP_CANNOT_OPEN) {
    report(output_name, DIAG_CANNOT_OPEN);
  } else if (copied.what != OP_DONE) {
    report(output_name, DIAG_CANNOT_WRITE);
  }
  return {what, OP_FILE_INPUT};
}

// Converts the song's control file, as the plan names it, into the current folder; its target
// is never the song. Done when the control file was made whole; otherwise what stopped it,
// about the song's control file or the new one. *source, when the control file was opened,
// receives its identity (*source_known set).
OpResult convert_song_control_file(const SongPlan& plan, HostStream* song, const char* input_folder,
                                   HostFileIdentity* source, bool* source_known) {
  *source_known = false;
  char shown_base[kSongTextSize];
  song_text(plan.base_name, shown_base);
  host_console_printf(HOST_STDOUT, own_text(control_line_format), shown_base);
  if (!plan.control_path_fits) {
    // Too long a path is a control file that cannot be opened; the message names it whole.
    report(plan.control_path, DIAG_NOT_FOUND);
    return {OP_NOT_FOUND, OP_FILE_CONTROL};
  }
  const HostFileIdentity song_identity = host_stream_identity(song);
  HostFileIdentity opened;
  const OpResult result =
      convert_control_file_in(input_folder, plan.control_spelled, plan.control_path,
                              plan.control_target, &song_identity, &opened);
  if (result.what != OP_NOT_FOUND) {
    *source = opened;
    *source_known = true;
  }
  if (result.file == OP_FILE_INPUT) return {result.what, OP_FILE_CONTROL};
  if (result.file == OP_FILE_OUTPUT) return {result.what, OP_FILE_NEW_CONTROL};
  return result;
}

}  // namespace

SongPlan plan_song(const SequenceHeader& header, const char* input_path, const char* found_name) {
  SongPlan plan = {};
  header_control_file_name(header, plan.control_name);
  const char* control_name = plan.control_name;
  const char* dot = std::strchr(control_name, '.');
  if (control_name[0] == '\0') {
    copy_text(plan.base_name, sizeof plan.base_name, kDefaultBaseName);
  } else if (!is_plain_file_name(control_name) || dot == nullptr) {
    // A name that is no plain file name (a path, such as keep/MY.CM6 or \TMP\PV.CM6) names
    // no control file beside the song, and nothing is read or made from it; nor is a name
    // without an extension an MT-32 control file.
    plan.song_case = SONG_NOT_MT32;
    return plan;
  } else if (extension_is(dot + 1, target_extension)) {
    plan.song_case = SONG_ALREADY_D_SERIES;
    return plan;
  } else if (!extension_is(dot + 1, kMt32Extension)) {
    plan.song_case = SONG_NOT_MT32;
    return plan;
  } else {
    std::size_t base_length = static_cast<std::size_t>(dot - control_name);
    std::memcpy(plan.base_name, control_name, base_length);
    plan.base_name[base_length] = '\0';
  }
  // At most 8 + 1 + 3 characters: a CM6 extension leaves at most 8 for the base name.
  format_text(plan.new_control_name, sizeof plan.new_control_name, "%s.%s", plan.base_name,
              target_extension);

  char marker[kNameSize];
  format_text(marker, sizeof marker, "MT32.%3s", target_extension);
  if (header_has_marker(header, marker)) {
    plan.song_case = SONG_CONVERTED_BEFORE;
    return plan;
  }
  plan.song_case = SONG_TO_CONVERT;

  // The control file lies in the song's folder, which the found name is taken off whole: the
  // name may hold a byte 0x5C that splits nothing.
  char directory[kNameSize];
  found_folder(input_path, found_name, directory);
  // The base name is the song's text; as a file name it is what the system calls it.
  char file_base[kNameSize];
  host_name_from_song(plan.base_name, file_base);
  // The base name and ".CM6" take fewer bytes than a control-file name text: the path is
  // held whole, even where it is too long to be opened.
  format_text(plan.control_path, sizeof plan.control_path, "%s%s.CM6", directory, file_base);
  plan.control_path_fits = std::strlen(plan.control_path) < kNameSize;
  format_text(plan.control_target, sizeof plan.control_target, "%s.%3s", file_base,
              target_extension);
  // The song's spelling: its base name, "." and the first three characters of its extension
  // as it writes them (song.cm6 rather than song.CM6); MT32.CM6 for a song that names none.
  // As a file name it is what the system calls it, as the base name is.
  char spelled_bytes[kNameSize];
  if (dot == nullptr) {
    format_text(spelled_bytes, sizeof spelled_bytes, "%s.CM6", plan.base_name);
  } else {
    format_text(spelled_bytes, sizeof spelled_bytes, "%s.%.3s", plan.base_name, dot + 1);
  }
  host_name_from_song(spelled_bytes, plan.control_spelled);
  return plan;
}

OpResult convert_sequence(const char* output_name, const char* input_path) {
  char folder[kNameSize];
  found_folder(input_path, output_name, folder);
  return convert_sequence_in(folder, output_name, input_path);
}

OpResult convert_sequence_in(const char* input_folder, const char* found_name,
                             const char* input_path) {
  const char* output_name = found_name;
  // A path longer than a path buffer is a file that cannot be opened.
  HostStreamPtr input;
  if (std::strlen(input_path) < kNameSize)
    input = host_stream_open_in(input_folder, found_name, HOST_OPEN_READ);
  if (!input) {
    report(input_path, DIAG_NOT_FOUND);
    return {OP_NOT_FOUND, OP_FILE_INPUT};
  }

  // What a short file does not supply reads as zeros.
  SequenceHeader header = {};
  bool header_short =
      host_stream_read(input.get(), header.bytes, kSequenceHeaderSize) < kSequenceHeaderSize;
  if (header_short) report(input_path, DIAG_SHORT_FILE);
  // A read that failed, unlike the end of a short file, leaves the header unknown: written
  // out, its zeros would replace the song's header (in place, the song itself). The file is
  // given up, its diagnostic given.
  if (header_short && host_stream_failed(input.get())) {
    host_stream_close(input);
    return {OP_SHORT_FILE, OP_FILE_INPUT};
  }

  const SongPlan plan = plan_song(header, input_path, found_name);
  char title[kTitleTextSize];
  header_title(header, title);
  char shown_control[kSongTextSize];
  char shown_title[kSongTextSize];
  song_text(plan.control_name, shown_control);
  song_text(title, shown_title);
  host_console_printf(HOST_STDOUT, own_text(file_block_format), shown_name(input_path).c_str(),
                      shown_control, shown_title);

  switch (plan.song_case) {
    case SONG_NOT_MT32:
      return copy_unchanged(input, input_folder, output_name, input_path, DIAG_NOT_MT32_SEQUENCE,
                            OP_NOT_MT32_SEQUENCE);
    case SONG_ALREADY_D_SERIES:
      return copy_unchanged(input, input_folder, output_name, input_path, DIAG_ALREADY_D_SERIES,
                            OP_ALREADY_D_SERIES);
    case SONG_TO_CONVERT:
    case SONG_CONVERTED_BEFORE:
      break;
  }
  header_set_control_file_name(&header, plan.new_control_name);

  HostFileIdentity control_source;
  bool control_opened = false;
  OpResult control = kOpDone;
  if (plan.song_case == SONG_TO_CONVERT) {
    control = convert_song_control_file(plan, input.get(), input_folder, &control_source,
                                        &control_opened);
  }

  // The open tells by the files' identities whether the output is the input (then rewritten
  // in place, as HOST_OPEN_REWRITE) or another file (written beside it and put in its place whole).
  // It refuses what must not be written: a link elsewhere, a special file, a second name of another
  // file, the song's control file, an output of an earlier song of the run, or a file that cannot
  // be examined.
  bool in_place = false;
  HostStreamPtr output =
      host_stream_open_output(output_name, input.get(), HOST_OUTPUT_SEQUENCE, &in_place,
                              control_opened ? &control_source : nullptr);
  if (!output) {
    report(output_name, DIAG_CANNOT_OPEN);
    host_stream_close(input);
    return {OP_CANNOT_OPEN, OP_FILE_OUTPUT};
  }
  // In place, the song is rewritten only to name a control file that was made whole, and
  // only with a header that was read whole: otherwise it keeps every byte, so that a later
  // run converts it once its problem (reported above) is mended. The output, the input
  // itself, was only opened.
  if (in_place && (control != kOpDone || header_short)) {
    host_stream_close(output);
    host_stream_close(input);
    if (control != kOpDone) return control;
    return {OP_SHORT_FILE, OP_FILE_INPUT};
  }
  if (in_place) report(output_name, DIAG_OVERWRITE);

  host_stream_write(output.get(), header.bytes, kSequenceHeaderSize);
  // The track blocks, taken one after the other as their sizes say, cover the input from the
  // header on (a walk that runs past the end stops there), and whatever follows the last one
  // is kept: the output is the header and every byte of the input after it. In place, those
  // bytes already stand where they belong, so the header is all that is written. The
  // progress line is the same either way.
  const char* track_label = own_text(track_label_text);
  host_console_write(HOST_STDOUT, track_label, std::strlen(track_label));
  const char* track_number = own_text(track_number_format);
  for (int track = 1; track <= kTrackCount; ++track) {
    host_console_printf(HOST_STDOUT, track_number, track);
  }
  if (!in_place && host_stream_seek(input.get(), static_cast<long>(kSequenceHeaderSize))) {
    host_stream_transfer(input.get(), output.get());
  }
  host_console_write(HOST_STDOUT, "\n", 1);

  // A read that failed ended the copy early: the output is short, so it is not put in place
  // (its release removes it), which must not pass unseen. The end of the input is no failure.
  bool read_failed = host_stream_failed(input.get());
  host_stream_close(input);
  if (read_failed) {
    output.reset();
    if (!header_short) report(input_path, DIAG_SHORT_FILE);
    return {OP_SHORT_FILE, OP_FILE_INPUT};
  }
  bool written = !host_stream_failed(output.get());
  if (!host_stream_close(output)) written = false;
  if (!written) {
    report(output_name, DIAG_CANNOT_WRITE);
    return {OP_CANNOT_WRITE, OP_FILE_OUTPUT};
  }
  return kOpDone;
}
