// Fuzz target of the sequence conversion. Any bytes are a sequence file, converted twice: once
// from a folder below into the current one (a new output, written and read), once in place
// (rewritten), with control files MT32.CM6 and EXAMPLE.CM6 beside it in both places. What must
// hold:
// - a song that names a control file other than a .CM6 (or one without an extension) is
//   copied unchanged, with the result that tells which;
// - any other song is converted with result done (in place, only when its control file was made
//   whole and its header read whole: otherwise it keeps every byte, with an error reported),
//   and its output holds every byte of the input but the control-file name: the input, with the
//   header padded by zeros to its 1414 bytes when the input is shorter, and the new name with its
//   zero byte written at offset 454 (13 bytes at most, so up to offset 466); bytes behind that zero
//   byte keep their values and whatever follows the tracks stays;
// - the console shows the file block first (after the report of a short header), and a
//   conversion ends with the track line;
// - no new file of an output is left beside it.
#include <cstring>
#include <string>

#include "base/diagnostics.h"
#include "base/output_charset.h"
#include "base/texts.h"
#include "control/control_conversion.h"
#include "control/control_image.h"
#include "driver/driver.h"
#include "fuzz_support.h"
#include "sequence/file_copy.h"
#include "sequence/sequence_conversion.h"
#include "sequence/sequence_header.h"
#include "sequence/sequence_listing.h"
#include "util/path.h"
#include "util/text.h"

namespace {

constexpr char kInputFolder[] = "IN";
constexpr char kOutputName[] = "SONG.RCP";
constexpr char kInputInFolder[] = "IN/SONG.RCP";
// The control file of a song that names none, and the one that the example song names.
const char* const kControlFiles[] = {"MT32.CM6", "EXAMPLE.CM6"};

constexpr char kMt32Extension[] = "CM6";
constexpr char kDefaultBaseName[] = "MT32";
constexpr std::size_t kExtensionCompared = 3;
constexpr OpOutcome kResultConverted = OP_DONE;

// What the conversion of a sequence is to do, worked out from its bytes alone.
struct Expected {
  OpOutcome result;  // done, or OP_NOT_MT32_SEQUENCE or OP_ALREADY_D_SERIES for a copy
  std::string name;  // the new control-file name of a conversion
};

unsigned char upper(unsigned char byte) {
  return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - 'a' + 'A') : byte;
}

bool extension_is(const std::string& extension, const char* wanted) {
  if (extension.size() < kExtensionCompared) return false;
  for (std::size_t i = 0; i < kExtensionCompared; ++i) {
    if (upper(static_cast<unsigned char>(extension[i])) !=
        upper(static_cast<unsigned char>(wanted[i]))) {
      return false;
    }
  }
  return true;
}

// Whether name is one file name: no "/" or ":", and a "\\" only as the second byte of a
// double-byte character (lead bytes 81-9F and E0-FC, second bytes 40-7E and 80-FC).
bool one_file_name(const std::string& name) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(name[i]);
    const bool lead = (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    const unsigned char next = i + 1 < name.size() ? static_cast<unsigned char>(name[i + 1]) : 0;
    const bool trail = (next >= 0x40 && next <= 0x7E) || (next >= 0x80 && next <= 0xFC);
    if (lead && trail) {
      ++i;
    } else if (byte == '/' || byte == ':' || byte == '\\') {
      return false;
    }
  }
  return true;
}

Expected expect(const FuzzBytes& header) {
  // The name field up to its first zero byte, its blanks dropped.
  std::string name;
  for (std::size_t i = 0; i < kControlFileNameSize; ++i) {
    unsigned char byte = header[kControlFileNameOffset + i];
    if (byte == 0) break;
    if (byte != ' ') name += static_cast<char>(byte);
  }
  std::string extension_marker = std::string(".") + target_extension;
  if (name.empty()) return {kResultConverted, kDefaultBaseName + extension_marker};
  // A path names no control file beside the song: the song is copied as it is.
  if (!one_file_name(name)) return {OP_NOT_MT32_SEQUENCE, ""};
  std::string::size_type dot = name.find('.');
  if (dot == std::string::npos) return {OP_NOT_MT32_SEQUENCE, ""};
  std::string extension = name.substr(dot + 1);
  if (extension_is(extension, target_extension)) return {OP_ALREADY_D_SERIES, ""};
  if (!extension_is(extension, kMt32Extension)) return {OP_NOT_MT32_SEQUENCE, ""};
  return {kResultConverted, name.substr(0, dot) + extension_marker};
}

FuzzBytes expected_output(const FuzzBytes& input, const Expected& expected) {
  if (expected.result != kResultConverted) return input;
  FuzzBytes output = input;
  if (output.size() < kSequenceHeaderSize) output.resize(kSequenceHeaderSize, 0);
  fuzz_check(expected.name.size() <= kControlFileNameSize, "a new name fits its field");
  std::memcpy(output.data() + kControlFileNameOffset, expected.name.c_str(),
              expected.name.size() + 1);
  return output;
}

void lay_fixtures() {
  fuzz_make_folder(kInputFolder);
  const FuzzBytes image(kControlImageSize, 0);  // a zero image converts like any other
  for (const char* name : kControlFiles) {
    fuzz_write_file(name, image.data(), image.size());
    std::string beside = std::string(kInputFolder) + "/" + name;
    fuzz_write_file(beside.c_str(), image.data(), image.size());
  }
}

void convert_and_check(const char* input_path, const FuzzBytes& input, const Expected& expected) {
  fuzz_write_file(input_path, input.data(), input.size());
  fuzz_reset_program();
  const OpOutcome result = convert_sequence(kOutputName, input_path).what;
  fuzz_check(!fuzz_file_exists(".SONG.RCP.kavo-partial"), "no new file of the song is left");
  const bool in_place = std::strcmp(input_path, kOutputName) == 0;
  if (in_place && expected.result == kResultConverted && result != kResultConverted) {
    fuzz_check(fuzz_read_file(kOutputName) == input, "a song left in place keeps its bytes");
    fuzz_check(error_count > 0, "a song left in place is reported");
    return;
  }
  fuzz_check(result == expected.result, "the song is classified by its control-file name");
  fuzz_check(fuzz_read_file(kOutputName) == expected_output(input, expected),
             "the output is the input but for the control-file name");
  if (input.size() < kSequenceHeaderSize) {
    fuzz_check(error_count > 0, "a short header is reported");
  }

  const std::string& console = fuzz_console_output();
  std::string file_line = std::string("\nFILE [") + input_path + "]\n";
  // Only the report of a short header may come before it.
  std::string::size_type file_block = console.find(file_line);
  fuzz_check(
      file_block == 0 || (file_block != std::string::npos && input.size() < kSequenceHeaderSize),
      "the file block comes first");
  if (result == kResultConverted) {
    std::string last_track = "[18]\n";
    fuzz_check(
        console.size() >= last_track.size() &&
            console.compare(console.size() - last_track.size(), last_track.size(), last_track) == 0,
        "a conversion ends with the track line");
  }
}

void clean_up() {
  fuzz_remove_files_except(".", {kOutputName, kControlFiles[0], kControlFiles[1]});
  fuzz_remove_files_except(kInputFolder, {kControlFiles[0], kControlFiles[1]});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const FuzzBytes input(data, data + size);
  FuzzBytes header = input;
  header.resize(kSequenceHeaderSize, 0);  // what a short file does not supply reads as zeros
  const Expected expected = expect(header);

  FuzzWorkspace workspace;
  if (workspace.fresh) lay_fixtures();
  convert_and_check(kInputInFolder, input, expected);
  convert_and_check(kOutputName, input, expected);
  clean_up();
  return 0;
}
