#pragma once
#include <thread>
#include <utility>

namespace kx {

// The CPU the calling thread runs on, or -1 where that is not known.
int currentCpu();

// Moves the calling thread off `cpu` if it runs there and may run elsewhere;
// the CPUs it may run on stay as they were.
void leaveCpu(int cpu);

// Starts the second thread of a pass on another CPU than the caller's.
// Linux puts a new thread on its creator's CPU now and then (a third of the
// scans here). The two then take turns on one CPU for the whole pass, each
// spinning out its time slice waiting for the other, and the pass takes
// twice as long; the scheduler does not part them, since only one of them
// is ever runnable for long.
template <class Work>
std::thread startBesideCaller(Work work) {
  return std::thread([cpu = currentCpu(), work = std::move(work)]() mutable {
    leaveCpu(cpu);
    work();
  });
}

}  // namespace kx
