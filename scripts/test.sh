#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest: once in a Release build, and
# once more under AddressSanitizer and UndefinedBehaviorSanitizer (the widget tests included); the
# Release build is also installed into a temporary prefix and checked there. Last, each fuzz harness
# runs for 20 seconds.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"

export QT_QPA_PLATFORM=offscreen

"$root/scripts/build.sh" "$root/build/release" -DCMAKE_BUILD_TYPE=Release -DCHUNKWELL_BUILD_BENCH=ON
ctest --test-dir "$root/build/release" --output-on-failure --parallel "$(nproc)"
"$root/scripts/check-install.sh" "$root/build/release"

"$root/scripts/build.sh" "$root/build/sanitize" -DCMAKE_BUILD_TYPE=Debug -DCHUNKWELL_SANITIZE=ON \
    -DCHUNKWELL_BUILD_GUI=ON -DCHUNKWELL_BUILD_BENCH=OFF
# The widget tests run here too; the suppressions cover only what Qt and the libraries under it leak.
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    LSAN_OPTIONS="suppressions=$root/tests/sanitizer/lsan.supp:print_suppressions=0" \
    ctest --test-dir "$root/build/sanitize" --output-on-failure --parallel "$(nproc)"

# Each harness briefly: long enough to keep them building and to catch shallow faults.
"$root/scripts/fuzz.sh" 20
