#!/usr/bin/env bash
# Installs what is missing, builds a Release build and opens FILE: scripts/run.sh FILE
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ $# -lt 1 ]; then
    echo "usage: scripts/run.sh FILE" >&2
    exit 2
fi
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build/release" -DCMAKE_BUILD_TYPE=Release
exec "$root/build/release/bin/chunkwell-dump" "$@"
