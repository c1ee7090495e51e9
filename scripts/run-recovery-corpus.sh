#!/usr/bin/env bash
# Makes the full recovery corpus (payloads of over 100 MB, several GB in all) and prints what Chunkwell,
# sox --ignore-length and ffmpeg -c copy recover of it. Builds nothing: give it the folder of the built
# chunkwell-dump and chunkwell-edit.
# Usage: scripts/run-recovery-corpus.sh TOOLS_DIR [CORPUS_DIR [MARKDOWN_FILE]]
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 3 ]; then
    echo "usage: $0 TOOLS_DIR [CORPUS_DIR [MARKDOWN_FILE]]" >&2
    exit 2
fi
tools=$(cd "$1" && pwd)
corpus=${2:-/tmp/chunkwell-recovery-corpus}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
markdown=()
if [ $# -eq 3 ]; then
    markdown=(--markdown "$3")
fi
exec python3 "$here/recovery-corpus/run_corpus.py" --make full --tools "$tools" --jobs 3 "${markdown[@]}" "$corpus"
