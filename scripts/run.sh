#!/usr/bin/env bash
# Sets up and builds everything, then runs the main job.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)"
# Every add-in build loads and reports its release; the engine library loads from the install tree.
ctest --test-dir build -R '^(Smoke|AllBuilds)' --output-on-failure
# The host program loads an add-in from its manifest and takes it through activation, the ready
# notice and deactivation: the fixture add-in goes the whole road.
build/bin/korvhost --addin build/fixtures/korv_fixture_addin.addin --ready-after 2
# The add-in builds do not export their class factory yet: the host reports "not loaded" (exit 2).
status=0
build/bin/korvhost --addin build/lib/hostbridge2021_64.addin || status=$?
[ "$status" -eq 2 ]
