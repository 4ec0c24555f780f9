// Fuzz target of names as one component and of the checks of an output's open. The input, its
// "/" and zero bytes left out and cut to 200 bytes, is the name of a file ("N" when that leaves
// no name, "." or ".."); the whole input is its content. What must hold:
// - the file of that name in the folder IN, given as "IN\", opens and reads back whole: no
//   byte of the name, a "\" among them, splits it;
// - the name opened as an output made from it creates exactly that name in the current
//   folder and nothing elsewhere, and the bytes written are read back;
// - opened again as the output of another input, it is refused and keeps its content;
// - a symbolic link of that name that leads to the input is opened as the input itself; one
//   that leads to another file is refused, and that file keeps its content.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "fuzz_support.h"
#include "host/host.h"
#include "util/ascii.h"

namespace {

constexpr std::size_t kLongestName = 200;
constexpr char kInputFolder[] = "IN";
constexpr char kTypedFolder[] = "IN\\";
constexpr char kOtherFile[] = "OTHER.DAT";

std::string name_of(const std::uint8_t* data, std::size_t size) {
  std::string name;
  for (std::size_t i = 0; i < size && name.size() < kLongestName; ++i) {
    if (data[i] != '/' && data[i] != 0) name += static_cast<char>(data[i]);
  }
  // The names of the fixtures, in any case, would be those files rather than new ones.
  if (name.empty() || name == "." || name == ".." ||
      ascii_compare_folded(name.c_str(), kInputFolder) == 0 ||
      ascii_compare_folded(name.c_str(), kOtherFile) == 0) {
    name = "N";
  }
  return name;
}

FuzzBytes read_stream(HostStream* stream) {
  FuzzBytes bytes;
  unsigned char part[4096];
  std::size_t got;
  while ((got = host_stream_read(stream, part, sizeof part)) > 0) {
    bytes.insert(bytes.end(), part, part + got);
  }
  return bytes;
}

// The number of entries of folder, "." and ".." left out.
int entries_of(const char* folder) {
  DIR* directory = opendir(folder);
  if (directory == nullptr) return -1;
  int count = 0;
  while (const dirent* entry = readdir(directory)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") ++count;
  }
  closedir(directory);
  return count;
}

// Whether the current folder holds only IN and name, and IN only its two files.
bool only_entries() {
  return entries_of(".") == 2 && entries_of(kInputFolder) == 2;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzWorkspace workspace;
  if (workspace.fresh) fuzz_make_folder(kInputFolder);
  fuzz_reset_program();
  const std::string name = name_of(data, size);
  const FuzzBytes content(data, data + size);
  const std::string input_path = std::string(kInputFolder) + "/" + name;
  unlink(name.c_str());
  fuzz_remove_files_except(".", {});
  fuzz_remove_files_except(kInputFolder, {});
  fuzz_write_file(input_path.c_str(), content.data(), content.size());
  const FuzzBytes other(7, 0x5A);
  fuzz_write_file((std::string(kInputFolder) + "/" + kOtherFile).c_str(), other.data(),
                  other.size());

  HostStreamPtr input = host_stream_open_in(kTypedFolder, name.c_str(), HOST_OPEN_READ);
  fuzz_check(input != nullptr, "a name with any bytes opens in its folder");
  fuzz_check(read_stream(input.get()) == content, "the file read is the one of that name");

  bool is_input = true;
  HostStreamPtr output =
      host_stream_open_output(name.c_str(), input.get(), HOST_OUTPUT_SEQUENCE, &is_input);
  fuzz_check(output != nullptr && !is_input, "a new output opens as a file of its own");
  host_stream_write(output.get(), content.data(), content.size());
  fuzz_check(host_stream_close(output), "the output is written");
  fuzz_check(fuzz_read_file(name.c_str()) == content, "the output has exactly that name");
  fuzz_check(only_entries(), "nothing is made elsewhere");

  HostStreamPtr second = host_stream_open_in(kInputFolder, kOtherFile, HOST_OPEN_READ);
  fuzz_check(second != nullptr, "the other input opens");
  output = host_stream_open_output(name.c_str(), second.get(), HOST_OUTPUT_SEQUENCE, &is_input);
  fuzz_check(output == nullptr, "an output of another input is refused");
  fuzz_check(fuzz_read_file(name.c_str()) == content, "a refused output keeps its content");

  // Links: to the input (the in-place case) and to another file.
  unlink(name.c_str());
  fuzz_check(symlink(input_path.c_str(), name.c_str()) == 0, "a link can be made");
  output = host_stream_open_output(name.c_str(), input.get(), HOST_OUTPUT_SEQUENCE, &is_input);
  fuzz_check(output != nullptr && is_input, "a link to the input is the input itself");
  host_stream_close(output);
  unlink(name.c_str());
  const std::string other_path = std::string(kInputFolder) + "/" + kOtherFile;
  fuzz_check(symlink(other_path.c_str(), name.c_str()) == 0, "a link can be made");
  output = host_stream_open_output(name.c_str(), input.get(), HOST_OUTPUT_CONTROL, &is_input);
  fuzz_check(output == nullptr, "a link to another file is refused");
  fuzz_check(fuzz_read_file(other_path.c_str()) == other, "the file it leads to is kept");
  unlink(name.c_str());
  host_stream_close(input);
  host_stream_close(second);
  return 0;
}
