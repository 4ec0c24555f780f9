// Writes the bundled example song, EXAMPLE.RCP and the EXAMPLE.CM6 it names, into the folder
// given as the argument (the current folder without one), made when it does not exist yet.
#include <cstdio>
#include <string>

#include "song_maker.h"

int main(int argc, char** argv) {
  std::string folder = argc > 1 ? std::string(argv[1]) + "/" : "";
  SongSpec recipe = example_song_spec();
  bool ok = (argc <= 1 || make_song_folder(argv[1])) &&
            write_song_file(folder + "EXAMPLE.RCP", make_sequence(recipe)) &&
            write_song_file(folder + "EXAMPLE.CM6", make_control_image(recipe.seed));
  return ok ? 0 : 1;
}
