#!/usr/bin/env bash
# Installs a build tree into a temporary prefix and checks the result: scripts/check-install.sh BUILD_DIR.
# The installed dump tool must find its data files through the installed data directory, since bin/ holds
# none of them, the desktop entry and the file types must pass their validators, and the installed window
# must keep its settings in the user's configuration directory.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT

fail() {
    echo "check-install: $*" >&2
    exit 1
}

cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install $build failed"

expected=(bin/chunkwell-dump bin/chunkwell-edit)
for file in RiffDef.ini KnownChunks.ini readme.txt changelog.txt; do
    expected+=("share/chunkwell/$file")
done
gui=no
if grep -q '^CHUNKWELL_BUILD_GUI:BOOL=ON$' "$build/CMakeCache.txt"; then
    gui=yes
    expected+=(bin/chunkwell share/applications/chunkwell.desktop share/mime/packages/chunkwell.xml
        share/icons/hicolor/scalable/apps/chunkwell.svg)
    for size in 16 24 32 48 64 128 256; do
        expected+=("share/icons/hicolor/${size}x${size}/apps/chunkwell.png")
    done
fi
for file in "${expected[@]}"; do
    [ -f "$prefix/$file" ] || fail "$file was not installed"
done
[ ! -e "$prefix/bin/RiffDef.ini" ] || fail "bin/ holds RiffDef.ini, so the data directory goes untested"

# "Wave Audio" comes from RiffDef.ini and "Sample Rate (Hz)" from KnownChunks.ini.
output="$("$prefix/bin/chunkwell-dump" "$root/samples/tone.wav" 2>&1)" || fail "installed chunkwell-dump failed: $output"
for text in "Wave Audio" "Sample Rate (Hz)"; do
    grep -qF "$text" <<<"$output" || fail "installed chunkwell-dump did not find its data files: $output"
done
! grep -qi "not found" <<<"$output" || fail "installed chunkwell-dump reports a missing file: $output"

if [ "$gui" = yes ]; then
    command -v desktop-file-validate >/dev/null || fail "desktop-file-validate is missing (scripts/install-deps.sh)"
    # Hints pass; errors and warnings do not.
    report="$(desktop-file-validate "$prefix/share/applications/chunkwell.desktop" 2>&1)" &&
        ! grep -qiE "error|warning" <<<"$report" || fail "desktop entry: $report"
    if command -v xmllint >/dev/null; then
        xmllint --noout "$prefix/share/mime/packages/chunkwell.xml" || fail "mime package is not well-formed"
    fi
    if command -v update-mime-database >/dev/null; then
        report="$(XDG_DATA_DIRS="$prefix/share" update-mime-database "$prefix/share/mime" 2>&1)" &&
            [ -z "$report" ] && [ -f "$prefix/share/mime/audio/x-soundfont.xml" ] || fail "mime package: $report"
    fi
fi
if [ "$gui" = yes ]; then
    # An installed window keeps config.ini in the user's configuration directory, never in its data
    # folder, even under a prefix it may write to, as this one: a run on a virtual X server, closed with
    # its Close key, must save there and leave nothing beside the data files or the settings.
    for tool in xvfb-run xdotool; do
        command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh)"
    done
    [ -w "$prefix/share/chunkwell" ] || fail "share/chunkwell is not writable, so the settings check proves nothing"
    home="$prefix/home"
    mkdir "$home"
    # No session bus: one started by way of the new display can keep the program waiting half a minute.
    env -u QT_QPA_PLATFORM -u QT_QPA_PLATFORMTHEME -u WAYLAND_DISPLAY HOME="$home" \
        XDG_CONFIG_HOME="$home/.config" DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent" \
        timeout 120 xvfb-run -a bash -c '
            "$1" >"$2" 2>&1 &
            program=$!
            window=""
            for _ in $(seq 200); do
                window="$(xdotool search --onlyvisible --name Chunkwell 2>/dev/null | head -n 1 || true)"
                [ -n "$window" ] && break
                sleep 0.1
            done
            if [ -z "$window" ]; then
                kill "$program"
                exit 1
            fi
            xdotool windowfocus --sync "$window" key alt+q
            wait "$program"' close-window "$prefix/bin/chunkwell" "$prefix/window.log" ||
        fail "the installed window did not start and close: $(cat "$prefix/window.log")"
    config="$home/.config/Chunkwell/config.ini"
    for dir in share/chunkwell bin; do
        [ ! -e "$prefix/$dir/config.ini" ] || fail "the installed window wrote its settings into $dir"
    done
    [ -f "$config" ] || fail "the installed window did not save its settings in $config"
    beside="$(ls -A "$home/.config/Chunkwell" | grep -vx config.ini || true)"
    [ -z "$beside" ] || fail "left beside config.ini: $beside"
fi
echo "check-install: installed and checked in a temporary prefix"
