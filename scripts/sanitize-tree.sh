# The clang tree with AddressSanitizer and UndefinedBehaviorSanitizer, sourced by scripts/test.sh, which
# runs every test in it, and by scripts/fuzz.sh, which builds the libFuzzer harnesses in it: one tree for
# both, so that the libraries build once. Sets sanitize_build and sanitize_options; expects root.
# -O1 rather than the usual -O2: as fast for fuzzing, and the stacks of findings stay readable. The flags
# replace the build type's own, so NDEBUG stays undefined, as in a Debug build. A unity build, as the
# Release tree of scripts/test.sh is.
# shellcheck shell=bash
sanitize_build="$root/build/sanitize"
sanitize_options=(
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g"
    -DCHUNKWELL_SANITIZE=ON -DCHUNKWELL_FUZZ=ON -DCHUNKWELL_BUILD_GUI=ON -DCHUNKWELL_BUILD_TESTS=ON
    -DCHUNKWELL_BUILD_BENCH=OFF -DCMAKE_UNITY_BUILD=ON
)
