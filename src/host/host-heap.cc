// The heap, the same on every platform: the C library's allocator behind the fault seam.
#include <cstdlib>

#include "host/host.h"
#include "host/host_system.h"

void* host_allocate(std::size_t size) {
  if (host_fault_point()) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}

void host_release(void* block) {
  std::free(block);
}

namespace {

// Enough for an exception and the steps that meet it: a report, the closing of a file.
constexpr std::size_t kReserveSize = 64 * 1024;
void* reserve = nullptr;

}  // namespace

bool host_hold_reserve() {
  if (reserve == nullptr) reserve = host_allocate(kReserveSize);
  return reserve != nullptr;
}

bool host_release_reserve() {
  if (reserve == nullptr) return false;
  host_release(reserve);
  reserve = nullptr;
  return true;
}

std::size_t host_largest_free_block(std::size_t limit) {
  constexpr std::size_t kSmallestTrial = 1024;  // below this the search gives up
  std::size_t size = limit;
  while (size > 0) {
    void* trial = host_allocate(size);
    if (trial != nullptr) {
      host_release(trial);
      return size;
    }
    size /= 2;
    if (size < kSmallestTrial) break;
  }
  return 0;
}
