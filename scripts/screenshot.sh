#!/usr/bin/env bash
# Saves a picture of the main window on FILE, shown on a virtual X server:
#   scripts/screenshot.sh [--size WxH] [--keys "KEY..."] FILE OUT.png
# --keys types the given keys (xdotool key names, such as "Down Down F4") into the window once it has
# painted; a dialog the keys opened is shown over the window in the picture.
# The program comes from build/release (built if missing), or from the directory in CHUNKWELL_BIN.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# --size resizes the window to W x H pixels (the screen is 1280 x 800) before anything else.
keys=""
size=""
if [ "${1:-}" = "--size" ] && [ $# -ge 2 ]; then
    size="$2"
    shift 2
fi
if [ "${1:-}" = "--keys" ] && [ $# -ge 2 ]; then
    keys="$2"
    shift 2
fi
if [ $# -ne 2 ]; then
    echo "usage: scripts/screenshot.sh [--size WxH] [--keys \"KEY...\"] FILE OUT.png" >&2
    exit 2
fi
bin="${CHUNKWELL_BIN:-$root/build/release/bin}"
if [ ! -x "$bin/chunkwell" ]; then
    "$root/scripts/install-deps.sh"
    "$root/scripts/build.sh" "$root/build/release" -DCMAKE_BUILD_TYPE=Release
fi
file="$(realpath "$1")"
out="$(realpath -m "$2")"
rm -f "$out"

# Under the virtual server: start the window, wait until it is mapped and has painted, type the keys,
# take the picture.
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
xvfb-run --auto-servernum --server-args="-screen 0 1280x800x24" bash -c '
    "$1/chunkwell" "$2" &
    app=$!
    trap "kill $app 2>/dev/null || true" EXIT
    # The title names the open file before the program, as in "tone.wav - Kestrune Chunkwell 13.02.02".
    title="Kestrune Chunkwell 13\.02\.02\$"
    dump="$(mktemp --suffix=.xwd)"
    for try in $(seq 300); do
        window="$(xdotool search --onlyvisible --name "$title" 2>/dev/null | head -n 1 || true)"
        # A message shown while the file opens keeps the window from showing: after two seconds the keys
        # go to whatever the program shows, so that they can close it.
        if [ -z "$window" ] && [ -n "$4" ] && [ "$try" -gt 20 ]; then
            window="$(xdotool search --onlyvisible --pid "$app" 2>/dev/null | head -n 1 || true)"
        fi
        if [ -n "$window" ] && xwd -silent -id "$window" -out "$dump" 2>/dev/null; then
            if [ -n "$5" ]; then
                xdotool windowmove --sync "$window" 0 0 windowsize --sync "$window" "${5%x*}" "${5#*x}"
            fi
            sleep 1
            if [ -n "$4" ]; then
                xdotool windowfocus --sync "$window"
                # shellcheck disable=SC2086
                xdotool key --delay 150 $4
                sleep 2
                main="$(xdotool search --onlyvisible --name "$title" 2>/dev/null | head -n 1 || true)"
                if [ -n "$main" ] && [ "$main" != "$window" ]; then
                    window="$main"
                    if [ -n "$5" ]; then
                        xdotool windowmove --sync "$window" 0 0 windowsize --sync "$window" "${5%x*}" "${5#*x}"
                        sleep 2
                    fi
                fi
                # Windows the keys opened (a dialog, a menu and its submenus) are drawn over the main
                # window: without a window manager the root picture does not show their content, so
                # each is taken on its own, bottom to top.
                xwd -silent -id "$window" -out "$dump"
                convert "xwd:$dump" "$3"
                eval "$(xdotool getwindowgeometry --shell "$window")"
                main_x=$X
                main_y=$Y
                for opened in $(xdotool search --onlyvisible --pid "$app" 2>/dev/null || true); do
                    [ "$opened" = "$window" ] && continue
                    eval "$(xdotool getwindowgeometry --shell "$opened")"
                    xwd -silent -id "$opened" -out "$dump" || continue
                    convert "$3" "xwd:$dump" -geometry "+$((X - main_x))+$((Y - main_y))" -composite "$3"
                done
                rm -f "$dump"
                exit 0
            else
                xwd -silent -id "$window" -out "$dump"
            fi
            convert "xwd:$dump" "$3"
            rm -f "$dump"
            exit 0
        fi
        sleep 0.1
    done
    rm -f "$dump"
    echo "screenshot: the window did not appear" >&2
    exit 1
' screenshot "$bin" "$file" "$out" "$keys" "$size"
echo "saved $out"
