#!/usr/bin/env bash
# Sets up and builds everything, then runs the main job.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)"
# Until the host stand-in exists, the main job is the smoke run: every add-in build loads, reports its
# release, and the engine library is loaded from the build's install tree.
ctest --test-dir build -R '^(Smoke|AllBuilds)' --output-on-failure
