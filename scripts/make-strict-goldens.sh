#!/usr/bin/env bash
# Writes tests/data/strict: what the dump tool of the last release printed for every file in tests/data.
# The tests run the current tool with --strict on the same files and expect these bytes, so run this
# with the OLD executable (its RiffDef.ini and KnownChunks.ini beside it), never with a new build:
#   scripts/make-strict-goldens.sh /path/to/old/chunkwell-dump
# Each golden is NAME[.FLAGS].txt or .json, with NAME[.FLAGS].txt.stderr or .json.stderr beside it when
# the run wrote to standard error. FLAGS "be" stands for --big-endian, "be-nopad" for --big-endian
# --no-padding; the files are dumped by their bare name from tests/data, so the path they show is that.
set -euo pipefail
dump="$(realpath "${1:?usage: $0 OLD_CHUNKWELL_DUMP}")"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
data="$root/tests/data"
out="$data/strict"
mkdir -p "$out"
rm -f "$out"/*

# run NAME OUTPUT FLAGS...: the dump of NAME into OUTPUT, its standard error beside it when not empty.
# The exit code is part of neither; the tests compare it between runs of the same input.
run() {
    local name="$1" output="$2"
    shift 2
    (cd "$data" && "$dump" "$@" "$name") >"$output" 2>"$output.stderr" || true
    [ -s "$output.stderr" ] || rm "$output.stderr"
}

# golden NAME SUFFIX FLAGS...: the text and the JSON dump.
golden() {
    local name="$1" suffix="$2"
    shift 2
    local base="$out/$name${suffix:+.$suffix}"
    run "$name" "$base.txt" "$@"
    run "$name" "$base.json" --json "$@"
}

for path in "$data"/*; do
    [ -f "$path" ] || continue
    name="$(basename "$path")"
    golden "$name" ""
    case "$name" in
    *.aiff | *.8svx) golden "$name" be --big-endian ;;
    *.mid) golden "$name" be-nopad --big-endian --no-padding ;;
    esac
done
