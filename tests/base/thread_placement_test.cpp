#include "base/thread_placement.h"

#include <gtest/gtest.h>

#ifdef __linux__
#include <sched.h>
#endif

namespace kx::test {
namespace {

#ifdef __linux__

cpu_set_t allowedCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  sched_getaffinity(0, sizeof set, &set);
  return set;
}

// On its own thread, so that the test's thread keeps its CPUs whatever happens.
TEST(ThreadPlacement, LeavingACpuMovesTheThreadAndKeepsItsCpus) {
  const cpu_set_t before = allowedCpus();
  if (CPU_COUNT(&before) < 2) GTEST_SKIP() << "one CPU only";
  std::thread([&] {
    const int cpu = currentCpu();
    ASSERT_GE(cpu, 0);
    leaveCpu(cpu);
    EXPECT_NE(currentCpu(), cpu);
    cpu_set_t after = allowedCpus();
    EXPECT_TRUE(CPU_EQUAL(&after, &before));

    // A CPU it does not run on, and an unknown one, leave its CPUs alone too.
    leaveCpu(cpu);
    leaveCpu(-1);
    after = allowedCpus();
    EXPECT_TRUE(CPU_EQUAL(&after, &before));
  }).join();
}

#endif

TEST(ThreadPlacement, AThreadStartedBesideTheCallerDoesItsWork) {
  int done = 0;
  startBesideCaller([&] { done = 1; }).join();
  EXPECT_EQ(done, 1);
}

}  // namespace
}  // namespace kx::test
