#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang in build/sanitize and runs each for SECONDS (default 60):
#   scripts/fuzz.sh [SECONDS] [HARNESS...]      HARNESS: Scan, Ini, Format (default: all three)
# Each run starts from the seeds in a temporary corpus, so what a run finds new is not kept. A crash
# leaves its input in build/sanitize/artifacts/HARNESS/ and its log in build/sanitize/logs/HARNESS.log;
# rerun one with build/sanitize/bin/fuzz_HARNESS FILE. The exit status is 1 when any harness found
# something. CHUNKWELL_JOBS sets how many compilers run at once (default: one per core).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
shift || true
harnesses=("$@")
if [ ${#harnesses[@]} -eq 0 ]; then
    harnesses=(Scan Ini Format)
fi
# The tree of scripts/test.sh's sanitizer pass; only the harnesses are built here. A tree already
# configured keeps its options (scripts/test.sh adds -Werror to them).
source "$root/scripts/sanitize-tree.sh"
build="$sanitize_build"
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" "${sanitize_options[@]}" >/dev/null
fi
targets=()
for harness in "${harnesses[@]}"; do
    targets+=("fuzz_$harness")
done
cmake --build "$build" --parallel "${CHUNKWELL_JOBS:-$(nproc)}" --target "${targets[@]}"

# In memory where possible: the harnesses write files for every input, and the profile writer syncs them.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    corpus_root="$(mktemp -d -p /dev/shm chunkwell-fuzz.XXXXXX)"
else
    corpus_root="$(mktemp -d)"
fi
trap 'rm -rf "$corpus_root"' EXIT
mkdir -p "$build/logs"

seeds_of() {
    case "$1" in
    # The fixtures only: tests/data/strict holds the dumps expected of them.
    Scan) echo "$root/tests/data/"*.* "$root/samples/tone.wav" ;;
    Ini) echo "$root/data/"*.ini "$root/tests/fuzz/seeds/ini/"* ;;
    Format) echo "$root/tests/fuzz/seeds/format/"* ;;
    esac
}
dictionary_of() {
    case "$1" in
    Scan) echo "$root/tests/fuzz/chunk-ids.dict" ;;
    Ini) echo "$root/tests/fuzz/ini.dict" ;;
    Format) echo "$root/tests/fuzz/format.dict" ;;
    esac
}

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
# The harnesses run side by side, each with a folder of its own for its scratch files (so that a crashed
# run leaves nothing behind): the pass takes the time of one, and on two cores each still runs long
# enough to catch shallow faults.
pids=()
for harness in "${harnesses[@]}"; do
    corpus="$corpus_root/$harness"
    artifacts="$build/artifacts/$harness"
    log="$build/logs/$harness.log"
    mkdir -p "$corpus" "$artifacts" "$corpus_root/scratch-$harness"
    # shellcheck disable=SC2046 # one word per seed file
    cp $(seeds_of "$harness") "$corpus/"
    echo "fuzz: $harness for ${seconds}s (log: $log)"
    TMPDIR="$corpus_root/scratch-$harness" "$build/bin/fuzz_$harness" -max_total_time="$seconds" -timeout=30 \
        -print_final_stats=1 -dict="$(dictionary_of "$harness")" -artifact_prefix="$artifacts/" "$corpus" \
        >"$log" 2>&1 &
    pids+=("$!")
done
failed=()
for i in "${!harnesses[@]}"; do
    harness="${harnesses[$i]}"
    log="$build/logs/$harness.log"
    status=0
    wait "${pids[$i]}" || status=$?
    # The last status line holds the run's figures: executions, coverage, features, corpus.
    grep -E '^#[0-9]+' "$log" | tail -n 1 | sed "s/^/fuzz: $harness: /" || true
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' "$log" |
        sed "s/^/fuzz: $harness: /" || true
    if [ "$status" -ne 0 ]; then
        echo "fuzz: $harness FAILED (exit $status); the end of its log:" >&2
        tail -n 60 "$log" >&2
        failed+=("$harness")
    fi
done

if [ ${#failed[@]} -ne 0 ]; then
    echo "fuzz: findings in ${failed[*]}; inputs in $build/artifacts/" >&2
    exit 1
fi
