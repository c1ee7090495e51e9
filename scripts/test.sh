#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds, and runs every test through CTest: once in a
# Release build (gcc), and once more under AddressSanitizer and UndefinedBehaviorSanitizer (clang, the
# widget tests included); the Release build is also installed into a temporary prefix and checked there.
# Last, each fuzz harness, built in the sanitizer tree, runs for 20 seconds.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"

# The cheapest check first: the sources as .clang-format lays them out.
find "$root/src" "$root/tests" "$root/bench" \( -name '*.cpp' -o -name '*.h' \) -print0 |
    xargs -0 clang-format --dry-run -Werror

export QT_QPA_PLATFORM=offscreen
# CHUNKWELL_JOBS sets how many compilers and tests run at once (default: one per core).
jobs="${CHUNKWELL_JOBS:-$(nproc)}"
export CHUNKWELL_JOBS="$jobs"

# Both trees build with -Werror: a warning of either compiler fails the run. Every part is asked for by
# name, so that a tree first configured without some (a programs-only build) still builds them all.
# Both are unity builds, a target's sources compiled in batches of CMake's default eight: a quarter less
# compile time on two cores than a file at a time, and as fast as bigger batches, which leave the
# cores less to share out.
"$root/scripts/build.sh" "$root/build/release" -DCMAKE_BUILD_TYPE=Release -DCHUNKWELL_BUILD_GUI=ON \
    -DCHUNKWELL_BUILD_TESTS=ON -DCHUNKWELL_BUILD_BENCH=ON -DCHUNKWELL_WERROR=ON -DCMAKE_UNITY_BUILD=ON
ctest --test-dir "$root/build/release" --output-on-failure --parallel "$jobs"
"$root/scripts/check-install.sh" "$root/build/release"

# One clang tree serves the sanitizer pass and the fuzz harnesses (scripts/sanitize-tree.sh).
source "$root/scripts/sanitize-tree.sh"
"$root/scripts/build.sh" "$sanitize_build" "${sanitize_options[@]}" -DCHUNKWELL_WERROR=ON
# The widget tests run here too; the suppressions cover only what Qt and the libraries under it leak.
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    LSAN_OPTIONS="suppressions=$root/tests/sanitizer/lsan.supp:print_suppressions=0" \
    ctest --test-dir "$sanitize_build" --output-on-failure --parallel "$jobs"

# Each harness briefly: long enough to keep them building and to catch shallow faults.
"$root/scripts/fuzz.sh" 20
