// The kavo program.
#include "driver/driver.h"
#include "host/host.h"

int main(int argc, char** argv) {
  prepare_run();
  host_start();
  // May change both variables, so it comes before run_kavo reads them.
  host_arguments(&argc, &argv);
  run_kavo(argc, argv);
}
