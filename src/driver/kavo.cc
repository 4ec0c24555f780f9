// The kavo program.
#include "driver/diagnostics.h"

int main(int argc, char** argv) {
  run_kavo(argc, argv);
}
