// Writes the bundled example song, EXAMPLE.RCP and the EXAMPLE.CM6 it names, into the folder
// given as the argument (the current folder without one).
#include <cstdio>
#include <string>

#include "song_maker.h"

namespace {

bool write_whole(const std::string& path, const Bytes& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    std::perror(path.c_str());
    return false;
  }
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  bool closed = std::fclose(file) == 0;
  if (!written || !closed) std::perror(path.c_str());
  return written && closed;
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder = argc > 1 ? std::string(argv[1]) + "/" : "";
  SongSpec recipe = example_song_spec();
  bool ok = write_whole(folder + "EXAMPLE.RCP", make_sequence(recipe)) &&
            write_whole(folder + "EXAMPLE.CM6", make_control_image(recipe.seed));
  return ok ? 0 : 1;
}
