#!/usr/bin/env bash
# Installs what is missing, builds the programs (a Release build in build/run, without the tests and the
# benchmarks) and opens FILE in the main window: scripts/run.sh FILE
# Without a display the tree is printed as text by the dump tool instead.
# The tree is apart from build/release, where scripts/test.sh builds everything: the two would otherwise
# fight over the options kept in one cache.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ $# -lt 1 ]; then
    echo "usage: scripts/run.sh FILE" >&2
    exit 2
fi
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build/run" -DCMAKE_BUILD_TYPE=Release -DCHUNKWELL_BUILD_TESTS=OFF \
    -DCHUNKWELL_BUILD_BENCH=OFF
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "run: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); printing the tree with chunkwell-dump" >&2
    exec "$root/build/run/bin/chunkwell-dump" "$1"
fi
exec "$root/build/run/bin/chunkwell" "$1"
