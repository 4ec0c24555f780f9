// The kavo program.
#include "driver/driver.h"

int main(int argc, char** argv) {
  run_kavo(argc, argv);
}
