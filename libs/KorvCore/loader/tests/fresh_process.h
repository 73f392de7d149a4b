#pragma once
// Running a test body in a fresh process: for state that the library reads once per process (the
// start environment, the loader's bindings, the engine). The test binary is executed again and runs
// only the current test's body; the body passes when it returns.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

// A failed check inside the fresh process ends it with exit code 2 and names the line.
#define CHILD_CHECK(cond)                                                      \
  do {                                                                         \
    if (!(cond)) {                                                             \
      std::fprintf(stderr, "check failed at line %d: %s\n", __LINE__, #cond); \
      std::fflush(stderr);                                                     \
      _exit(2);                                                                \
    }                                                                          \
  } while (0)

inline void runInFreshProcess(const std::function<void()>& body) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        body();
        std::fflush(stderr);
        _exit(0);
      },
      testing::ExitedWithCode(0), "");
}
