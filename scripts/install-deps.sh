#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running Chunkwell need, and only those that
# are missing. Safe to run any number of times.
set -euo pipefail

packages=(
    cmake g++ make pkgconf
    libgtest-dev libgmock-dev libxcb1-dev
    qt6-base-dev libgl-dev
    xvfb x11-apps imagemagick xdotool openbox wmctrl x11-utils
    desktop-file-utils shared-mime-info libxml2-utils
    # The mend tests check that mended files still decode, with the decoders people use: sox, ffmpeg,
    # Python's wave and aifc modules, and fluidsynth with a soundfont Debian ships as .sf3 (odd chunks
    # without pad bytes, as its converter writes them).
    sox ffmpeg python3 fluidsynth fluidr3mono-gm-soundfont
    # GStreamer's avidemux, which trusts an AVI's idx1: the cut-index tests count the frames it plays.
    gstreamer1.0-tools gstreamer1.0-plugins-good
    # The recovery corpus's writers besides those: espeak-ng's speech, libsndfile through sox, and
    # GStreamer's raw parsers in front of its wavenc and avimux.
    espeak-ng libsox-fmt-base gstreamer1.0-plugins-base
    # The sanitizer pass and the fuzz harnesses build with clang; libFuzzer and the sanitizer runtimes
    # come with clang's runtime package, and llvm brings the symbolizer for sanitizer stacks.
    clang libclang-rt-dev llvm
    # scripts/test.sh checks the formatting against .clang-format.
    clang-format
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
    echo "install-deps: missing packages: ${missing[*]} (run as root to install them)" >&2
    exit 1
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# Update the package lists only when an install from the current lists fails.
if ! apt-get install -y -q --no-install-recommends "${missing[@]}"; then
    apt-get update -q
    apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
