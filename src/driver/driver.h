// The driver: the whole run of the program, from the banner to the exit with its status.
#ifndef KAVO_DRIVER_DRIVER_H_
#define KAVO_DRIVER_DRIVER_H_

// Makes running out of memory a report at any point from here on: the first call of the
// program.
void prepare_run();
// Runs KAVO with the command line's words; ends the process with the run's status.
[[noreturn]] void run_kavo(int argc, char** argv);

#endif  // KAVO_DRIVER_DRIVER_H_
