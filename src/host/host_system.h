// The system primitives that the portable part of the host layer sits on. Only files of
// host/ include this header.
#ifndef KAVO_HOST_HOST_SYSTEM_H_
#define KAVO_HOST_HOST_SYSTEM_H_

// Called before each call to the system: true (errno set) when this call is to fail.
bool host_fault_point();

#endif  // KAVO_HOST_HOST_SYSTEM_H_
