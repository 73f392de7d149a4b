#!/usr/bin/env bash
# Sets up and builds what the main job runs (target korv_mainjob), then runs the main job.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# The 32-bit host's geometry runtime (i386 Open CASCADE), as the test command fetches it; without it
# (no network) korvhost32 computes no geometry and its builds cannot give the samples.
bash scripts/setup-32bit-deps.sh build/occt32 || echo "32-bit geometry runtime not fetched: see above"
mkdir -p build
# The configure output is kept: it says why a build is left out.
if ! cmake -S . -B build -G Ninja >build/configure.log 2>&1; then
  cat build/configure.log
  exit 1
fi
grep -E 'left out|not built|without geometry|not usable' build/configure.log || true
cmake --build build -j "$(nproc)" --target korv_mainjob
# Every add-in build loads and reports its release; the engine library loads from the install tree.
ctest --test-dir build -R '^(Smoke|AllBuilds)' --output-on-failure
# The host program loads an add-in from its manifest and takes it through activation, the ready
# notice and deactivation: the fixture add-in goes the whole road.
build/bin/korvhost --addin build/fixtures/korv_fixture_addin.addin --ready-after 2
# The add-in itself: activated from its manifest, it builds its menus, command bars and ribbon from
# the install tree's menu description; a press runs a catalogue entry; then it is deactivated.
printf 'press KORV:CustomUI:CMD:1\n' > build/press.txt
build/bin/korvhost --addin build/lib/hostbridge2021_64.addin --ready-after 2 --script build/press.txt
# The catalogue samples converted through the add-in as the host loads it: each activation builds
# the ribbon, "ConvertFile" turns the sample into saved host documents in build/mainjob/<sample>,
# and the add-in is deactivated. Each saved document is summarised and held against the sample's
# expectations (samples/<sample>.expect); the job fails when one differs. The drawing goes into a
# new drawing document, which the user then saves. "mount" is the catalogue's placement: the
# flange and a pin converted, placed through the place-manager dialog's strategies with the user's
# picks, and the assembly saved.
out=build/mainjob
rm -rf "$out"
mkdir -p "$out"
failed=0
samples=(flange:META3DV2 rack:META3DV2 pinblock:M3DPARAM titleplate:META2DV2 mount:PLACE socket:DRILL)

# convert_sample <host program> <add-in build> <release> <sample> <command> <folder>
convert_sample() {
  local host=$1 build=$2 release=$3 name=$4 command=$5 dir=$6
  local extra=() source="samples/$name.meta"
  mkdir -p "$dir"
  local folder
  folder=$(cd "$dir" && pwd)
  if [ "$command" = META2DV2 ]; then
    printf 'save "%s/Sheet.idw"\n' "$folder" >"$dir.script"
    extra=(--new drawing --script "$dir.script")
  elif [ "$command" = PLACE ]; then
    # Placement: in a new assembly the user places the flange by hand at the origin, then the
    # pin by the cylinder strategy into two holes picked on their top edges, and saves.
    printf '%s\n' 'convert samples/pin.meta' "strategy Manual \"$folder/Flange.ipt\"" 'place 0 0 0' 'finish' \
      "strategy OnEdge \"$folder/Pin.ipt\" CP1 Z" 'pick Flange:1/edge 1.9 1.5 4' 'pick Flange:1/edge 3.9 3.5 4' \
      'finish' "save \"$folder/Mount.iam\"" >"$dir.script"
    extra=(--new assembly --script "$dir.script")
    command=META3DV2
    source=samples/flange.meta
  elif [ "$command" = DRILL ]; then
    # A negative drilling placed: in a new assembly the user places the base plate by hand, then
    # the peg assembly by the cylinder strategy into the plate's hole, which drills the peg's bore
    # into the plate beside it; a dowel goes into the new bore, picked on its rim; the user saves
    # the assembly and the drilled plate.
    printf '%s\n' 'convert samples/peg.meta' "strategy Manual \"$folder/Baseplate.ipt\"" 'place 0 0 0' 'finish' \
      "strategy OnEdge \"$folder/Peg.iam\" CP1 Z" 'pick Baseplate:1/edge 3.4 3 2' 'finish' \
      "strategy OnEdge \"$folder/Dowel.ipt\" CP1 Z" 'pick Baseplate:1/edge 7.3 3 2' 'finish' \
      "save \"$folder/Socket.iam\"" 'activate Baseplate.ipt' "save \"$folder/Baseplate-drilled.ipt\"" >"$dir.script"
    extra=(--new assembly --script "$dir.script")
    command=META3DV2
    source=samples/baseplate.meta
  fi
  "$host" --release "$release" --addin "build/lib/hostbridge$build.addin" --command "$command" --target "$dir" \
    --report "$dir.json" "${extra[@]}" convert "$source" >"$dir.log" 2>&1
}

for sample in "${samples[@]}"; do
  name=${sample%%:*}
  command=${sample#*:}
  echo "== $name ($command)"
  if ! convert_sample build/bin/korvhost 2021_64 2021 "$name" "$command" "$out/$name"; then
    echo "the conversion failed: see $out/$name.log"
    failed=1
    continue
  fi
  grep -E '^(convert|targetfilename|errormessage|script line [0-9]+): ' "$out/$name.log" || true
  build/bin/korv_samplecheck "samples/$name.expect" "$out/$name" || failed=1
done

# The same conversions in every other add-in build, each in the host of its release (the 32-bit
# builds in the 32-bit host): every build must save what the expectations say, as the 2021 build did.
for build in 2020_64 2019_64 2018_64 2017_64 2016_64 2015_64 2014_64 2015_32 2014_32; do
  release=${build%_*}
  host=build/bin/korvhost
  [ "${build#*_}" = 32 ] && host=build/bin/korvhost32
  if [ ! -x "$host" ] || [ ! -f "build/lib/hostbridge$build.addin" ]; then
    why=$(grep -m1 -E 'korvhost32 left out|32-bit tool chain not usable' build/configure.log || true)
    echo "== hostbridge$build: left out (${why#-- }; build/configure.log)"
    continue
  fi
  result="as expected"
  for sample in "${samples[@]}"; do
    name=${sample%%:*}
    command=${sample#*:}
    dir="$out/hostbridge$build/$name"
    if ! convert_sample "$host" "$build" "$release" "$name" "$command" "$dir" ||
      ! build/bin/korv_samplecheck "samples/$name.expect" "$dir" >"$dir.check"; then
      result="$name NOT as expected (see $dir.log, $dir.check)"
      failed=1
    fi
  done
  echo "== hostbridge$build: $result"
done
[ "$failed" -eq 0 ] && echo "main job: every sample as expected" || echo "main job: a sample is NOT as expected"
exit "$failed"
