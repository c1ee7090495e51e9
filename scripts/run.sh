#!/usr/bin/env bash
# Installs what is missing, builds a Release build and opens FILE in the main window: scripts/run.sh FILE
# Without a display the tree is printed as text by the dump tool instead.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ $# -lt 1 ]; then
    echo "usage: scripts/run.sh FILE" >&2
    exit 2
fi
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build/release" -DCMAKE_BUILD_TYPE=Release
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "run: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); printing the tree with chunkwell-dump" >&2
    exec "$root/build/release/bin/chunkwell-dump" "$1"
fi
exec "$root/build/release/bin/chunkwell" "$1"
