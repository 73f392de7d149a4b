#!/usr/bin/env bash
# Fetches Debian's i386 Open CASCADE runtime (and what it links: TBB, pugixml) for the 32-bit host
# program and unpacks it into <folder> (default build/occt32). The packages are downloaded with an apt
# state of our own (no foreign architecture added, no package of the system installed or changed)
# and unpacked with dpkg -x. Does nothing when the folder is complete. Exits non-zero when the
# packages cannot be fetched (no network): the 32-bit host is then built without geometry.
set -euo pipefail
dest=${1:-build/occt32}
packages=(libocct-foundation-7.6 libocct-modeling-data-7.6 libocct-modeling-algorithms-7.6
          libocct-data-exchange-7.6 libtbb12 libtbbmalloc2 libpugixml1v5)
libdir="$dest/usr/lib/i386-linux-gnu"
if [ -f "$dest/.complete" ] && [ -e "$libdir/libTKernel.so.7" ]; then
  exit 0
fi
for tool in apt-get dpkg; do
  command -v "$tool" >/dev/null || { echo "setup-32bit-deps: $tool not found" >&2; exit 1; }
done
state=$(mktemp -d)
trap 'rm -rf "$state"' EXIT
mkdir -p "$state/lists/partial" "$state/cache/archives/partial" "$state/debs"
apt=(apt-get -q -o "Dir::State::Lists=$state/lists" -o "Dir::Cache=$state/cache"
     -o "Dir::State::status=/dev/null" -o APT::Architecture=i386 -o APT::Architectures::=i386
     -o Debug::NoLocking=1 -o Acquire::Retries=1 -o Acquire::http::Timeout=30)
if ! "${apt[@]}" update >"$state/update.log" 2>&1; then
  echo "setup-32bit-deps: cannot read the package lists (no network?)" >&2
  tail -3 "$state/update.log" >&2
  exit 1
fi
if ! (cd "$state/debs" && "${apt[@]}" download "${packages[@]/%/:i386}" >"$state/download.log" 2>&1); then
  echo "setup-32bit-deps: cannot download ${packages[*]} for i386" >&2
  tail -3 "$state/download.log" >&2
  exit 1
fi
rm -rf "$dest"
mkdir -p "$dest"
for deb in "$state"/debs/*.deb; do
  dpkg -x "$deb" "$dest"
done
[ -e "$libdir/libTKernel.so.7" ] || { echo "setup-32bit-deps: libTKernel.so.7 missing after unpacking" >&2; exit 1; }
touch "$dest/.complete"
echo "setup-32bit-deps: i386 Open CASCADE runtime in $dest"
