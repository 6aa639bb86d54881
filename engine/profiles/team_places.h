// Each member's place in a parallel region taken from who it is rather than
// from the thread number the OpenMP run time gives it.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

namespace brovenix {

// Made by the serial code just before the region; each member takes its
// place once inside it. Place 0 is the thread that met the region (the one
// whose thread-local state the serial steps before and after it use): the
// work that must be one thread's alone (the walk over the reflections in
// their order) goes there, and the others take 1, 2, ... as they arrive. A
// run time whose numbering another part of the process answers (two OpenMP
// run times linked into one program gave every member number 0 of 1, so
// that every member took the walk) or a nesting setting that changes the
// numbers cannot give two members the same place.
class Team_Places {
 public:
  Team_Places() : met_by_(std::this_thread::get_id()) {}
  Team_Places(const Team_Places&) = delete;
  Team_Places& operator=(const Team_Places&) = delete;
  int32_t Take() {
    return std::this_thread::get_id() == met_by_ ? 0 : next_.fetch_add(1, std::memory_order_relaxed);
  }

 private:
  const std::thread::id met_by_;
  std::atomic<int32_t> next_{1};
};

}  // namespace brovenix
