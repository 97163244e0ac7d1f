#include "base/thread_placement.h"

#ifdef __linux__
#include <sched.h>
#endif

namespace kx {

#ifdef __linux__

int currentCpu() { return sched_getcpu(); }

// Narrowing the thread's CPUs moves it at once; widening them again leaves
// it where it is.
void leaveCpu(int cpu) {
  if (cpu < 0 || cpu >= CPU_SETSIZE || sched_getcpu() != cpu) return;
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0 || !CPU_ISSET(cpu, &allowed) || CPU_COUNT(&allowed) < 2)
    return;
  cpu_set_t others = allowed;
  CPU_CLR(cpu, &others);
  if (sched_setaffinity(0, sizeof others, &others) == 0) sched_setaffinity(0, sizeof allowed, &allowed);
}

#else

int currentCpu() { return -1; }
void leaveCpu(int) {}

#endif

}  // namespace kx
