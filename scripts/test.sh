#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite: first with AddressSanitizer and
# UndefinedBehaviorSanitizer, then in the plain build (which also holds the 32-bit variants), then
# the 64-bit suites that start threads with ThreadSanitizer, then, with clang, the fuzz targets:
# once over their corpora and then fuzzing each for a while. Each stage builds only what it runs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# The 32-bit host's geometry runtime (i386 Open CASCADE) into the plain build's tree; without it
# (no network) korvhost32 is built without geometry or left out, and its tests say what is missing.
bash scripts/setup-32bit-deps.sh build/occt32 || echo "32-bit geometry runtime not fetched: the 32-bit geometry tests skip"
jobs=$(nproc)
fuzz_seconds=${KORV_FUZZ_SECONDS:-30}

cmake -S . -B build-asan -G Ninja -DKORV_SANITIZE=ON -DKORV_BUILD_BENCH=OFF >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan -j "$jobs" --output-on-failure --timeout 600

# No test runs a benchmark: they build in the plain build by default, not here. Line tables are all
# the debug information a failing test's report needs, at two thirds of the compile time of -g.
cmake -S . -B build -G Ninja -DKORV_BUILD_BENCH=OFF -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build -j "$jobs" --output-on-failure --timeout 600

# The 64-bit suites that start threads under ThreadSanitizer (label "threads", cmake/korv.cmake): a
# race it reports fails its test.
cmake -S . -B build-tsan -G Ninja -DKORV_TSAN=ON -DKORV_BUILD_BENCH=OFF >/dev/null
cmake --build build-tsan -j "$jobs" --target korv_threaded_tests
ctest --test-dir build-tsan -j "$jobs" -L threads --output-on-failure --timeout 600

if command -v clang++ >/dev/null; then
  CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DKORV_FUZZ=ON -DKORV_BUILD_TESTS=OFF -DKORV_BUILD_BENCH=OFF >/dev/null
  cmake --build build-fuzz -j "$jobs" --target korv_fuzz
  ctest --test-dir build-fuzz -j "$jobs" --output-on-failure --timeout 600
  bash scripts/fuzz.sh build-fuzz "$fuzz_seconds"
else
  echo "clang++ not found: the fuzz targets are left out"
fi
