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
# The add-in itself: activated from its manifest, it builds its menus, command bars and ribbon from
# the install tree's menu description; a press runs a catalogue entry; then it is deactivated.
printf 'press KORV:CustomUI:CMD:1\n' > build/press.txt
build/bin/korvhost --addin build/lib/hostbridge2021_64.addin --ready-after 2 --script build/press.txt
