// The kavo program.
#include "driver/driver.h"
#include "host/host.h"

int main(int argc, char** argv) {
  host_start();
  run_kavo(argc, argv);
}
