#!/usr/bin/env bash
# The window's bounds under a real window manager (openbox on a virtual X server), which the offscreen
# platform cannot show: config.ini holds the outer frame, and reads back exactly as written, start after
# start. With SCALE 2 (QT_SCALE_FACTOR=2 on a screen of 1600 x 1000), config.ini holds the frame in
# device-independent pixels, and a frame larger than the screen comes back shrunk to it. Exits with 77,
# which CTest counts as a skip, when a tool is missing.
#   tests/gui/window-bounds-under-openbox.sh CHUNKWELL DATA_DIR [SCALE]
set -euo pipefail
program="$1"
data="$2"
scale="${3:-1}"
for tool in Xvfb openbox xdotool wmctrl xprop xwininfo; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "skipped: $tool is missing (scripts/install-deps.sh installs it)"
        exit 77
    fi
done
unset QT_QPA_PLATFORM QT_QPA_PLATFORMTHEME WAYLAND_DISPLAY
# No session bus: without one, a program on a new display would have one started for it by way of the
# display, which can keep it waiting half a minute.
export DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent"

work="$(mktemp -d)"
servers=()
cleanup() {
    pkill -f "$work/app/chunkwell" 2>/dev/null || true
    for pid in "${servers[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# A portable copy: config.ini is written beside the program.
mkdir "$work/app"
cp "$program" "$work/app/chunkwell"
cp "$data/RiffDef.ini" "$data/KnownChunks.ini" "$work/app/"
config="$work/app/config.ini"

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Runs COMMAND... until it succeeds, for up to SECONDS; returns 1 when it never did. The bounds are
# generous: a loaded machine (the sanitizer build, tests side by side) can take seconds for each step, and
# a wait ends as soon as its condition holds.
wait_until() {
    local seconds="$1" end
    shift
    end=$((SECONDS + seconds))
    until "$@"; do
        [ "$SECONDS" -lt "$end" ] || return 1
        sleep 0.1
    done
}

# Starts a virtual screen of the size given, on a display number the server itself picks (so that runs
# side by side never share one), with openbox on it; sets DISPLAY.
start_screen() {
    local numberFile="$work/display-$1" server
    Xvfb -displayfd 3 -screen 0 "$1x24" 3>"$numberFile" >/dev/null 2>&1 &
    server=$!
    if ! wait_until 60 test -s "$numberFile"; then
        echo "Xvfb did not start"
        exit 1
    fi
    export DISPLAY=":$(head -n 1 "$numberFile")"
    servers+=("$server")
    # A new server may turn the first client away for a moment: openbox gets three tries.
    local attempt manager
    for attempt in 1 2 3; do
        openbox --sm-disable >"$work/openbox.log" 2>&1 &
        manager=$!
        servers+=("$manager")
        # Openbox lists its clients once it has taken over the screen: a window mapped before then stays
        # unmanaged, and unmapped.
        wait_until 60 manager_ready "$manager" && return 0
        sleep 0.5
    done
    echo "openbox did not start (attempt $attempt):"
    cat "$work/openbox.log"
    exit 1
}

# Openbox has taken over the screen, or has exited (true then too: the next try starts another).
manager_ready() {
    ! kill -0 "$1" 2>/dev/null || xprop -root _NET_CLIENT_LIST 2>/dev/null | grep WINDOW >/dev/null
}

window=""
# The window is mapped, and framed: openbox has set its frame's extents.
window_framed() {
    window="$(xdotool search --onlyvisible --name '^Kestrune Chunkwell' 2>/dev/null | head -n 1 || true)"
    [ -n "$window" ] && xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | grep '=' >/dev/null
}

start_window() {
    "$work/app/chunkwell" >>"$work/log" 2>&1 &
    window=""
    wait_until 120 window_framed && return 0
    echo "the window did not appear (window '$window'); the program said:"
    cat "$work/log"
    xwininfo -root -tree | grep -i -E "chunkwell|openbox" || true
    xprop -root _NET_CLIENT_LIST || true
    [ -n "$window" ] && xwininfo -id "$window" | grep -E "Map State|Absolute|Width|Height" || true
    exit 1
}

# The outer frame: the client area's position and size with the frame's extents around it.
frame() {
    local extents left right top bottom x y w h
    extents="$(xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')"
    read -r left right top bottom <<<"$extents"
    eval "$(xwininfo -id "$window" | awk '/Absolute upper-left X/{print "x="$4} /Absolute upper-left Y/{print "y="$4}
                                         /^  Width:/{print "w="$2} /^  Height:/{print "h="$2}')"
    echo "$((x - left)),$((y - top)) $((w + left + right))x$((h + top + bottom))"
}

seen=""
frame_is() {
    seen="$(frame)"
    [ "$seen" = "$1" ]
}

# Waits for the frame to be Expected.
expect_frame() {
    wait_until 60 frame_is "$1" || fail "$2: the frame is $seen, expected $1"
}

# The frame stays where it is for a moment: two looks, half a second apart, see it in the same place.
frame_settled() {
    local first
    first="$(frame)"
    sleep 0.5
    frame_is "$first"
}

# Moves the client area to X Y as a user drags the window, and sets Moved to the frame where it came to
# rest. The window places its own frame for a moment after it starts and after a restore; a move that
# lands meanwhile is put back, and is made again.
moved=""
move_window() {
    local before attempt
    before="$(frame)"
    for attempt in 1 2 3 4 5; do
        # xdotool moves the client area; the frame is the client's extents further out.
        timeout 60 xdotool windowmove --sync "$window" "$1" "$2" || true
        wait_until 60 frame_settled || true
        moved="$seen"
        [ "$moved" != "$before" ] && return 0
    done
    fail "the window did not move from $before to $1,$2"
}

window_closed() {
    ! pgrep -f "$work/app/chunkwell" >/dev/null
}

close_window() {
    # As the close box does: the window manager asks the window to close.
    wmctrl -i -c "$window"
    wait_until 120 window_closed && return 0
    fail "the window did not close"
    pkill -f "$work/app/chunkwell" || true
}

saved() {
    grep -E '^(State|Width|Height|Left|Top)=' "$config" | tr '\n' ' '
}

# The frame config.ini holds, as frame prints it.
saved_frame() {
    saved | sed -E 's/.*Width=([0-9]+) Height=([0-9]+) Left=(-?[0-9]+) Top=(-?[0-9]+).*/\3,\4 \1x\2/'
}

expect_saved() {
    [ "$(saved)" = "$1" ] || fail "$2: config.ini holds $(saved), expected $1"
}

set_maximised() {
    wmctrl -i -r "$window" -b "$1,maximized_vert,maximized_horz"
}

finish() {
    [ ! -e "$config.lock" ] || fail "config.ini.lock is left beside config.ini"
    if [ "$failures" -ne 0 ]; then
        echo "$failures checks failed"
        exit 1
    fi
    echo "all window bounds as expected"
    exit 0
}

# The frame, in the screen's own pixels, lies within Expected (as frame prints it, in device-independent
# pixels) doubled, and reaches to a pixel of each of its edges: openbox's extents are odd pixels, which
# are half pixels at a scale of 2.
frame_doubles() {
    local ex ey ew eh x y w h
    read -r ex ey ew eh <<<"$(echo "$1" | tr ',x' '  ')"
    seen="$(frame)"
    read -r x y w h <<<"$(echo "$seen" | tr ',x' '  ')"
    ex=$((2 * ex)) ey=$((2 * ey)) ew=$((2 * ew)) eh=$((2 * eh))
    [ "$x" -ge "$ex" ] && [ "$y" -ge "$ey" ] && [ $((x + w)) -le $((ex + ew)) ] &&
        [ $((y + h)) -le $((ey + eh)) ] && [ $((x - ex)) -le 1 ] && [ $((y - ey)) -le 1 ] &&
        [ $((ex + ew - x - w)) -le 1 ] && [ $((ey + eh - y - h)) -le 1 ]
}

expect_doubled_frame() {
    wait_until 60 frame_doubles "$1" || fail "$2: the frame is $seen on the screen, expected $1 doubled"
}

if [ "$scale" = 2 ]; then
    start_screen 1600x1000
    export QT_SCALE_FACTOR=2
    # First start: the default 960 x 680 is larger than the screen's 800 x 500: it takes the screen.
    start_window
    expect_doubled_frame "0,0 800x500" "first start at scale 2"
    close_window
    expect_saved "State=0 Width=800 Height=500 Left=0 Top=0 " "first start at scale 2"
    # A frame stored larger than the screen (at a scale of 1, on a larger one) comes back on it.
    sed -i 's/^Width=.*/Width=1100/; s/^Height=.*/Height=700/; s/^Left=.*/Left=100/; s/^Top=.*/Top=50/' "$config"
    start_window
    expect_doubled_frame "0,0 800x500" "stored 1100 x 700 at scale 2"
    close_window
    expect_saved "State=0 Width=800 Height=500 Left=0 Top=0 " "stored 1100 x 700 at scale 2"
    # A frame that fits comes back as stored, start after start, without growing.
    sed -i 's/^Width=.*/Width=600/; s/^Height=.*/Height=400/; s/^Left=.*/Left=100/; s/^Top=.*/Top=50/' "$config"
    for step in 1 2; do
        start_window
        expect_doubled_frame "100,50 600x400" "stored 600 x 400 at scale 2, start $step"
        close_window
        expect_saved "State=0 Width=600 Height=400 Left=100 Top=50 " "stored 600 x 400 at scale 2, start $step"
    done
    finish
fi

start_screen 1920x1080

# First start: the frame is the default 960 x 680, centred.
start_window
expect_frame "480,200 960x680" "first start"
close_window
expect_saved "State=0 Width=960 Height=680 Left=480 Top=200 " "first start"

# Five starts, each moved and closed: the frame reads back as it was left, without growing.
for step in 1 2 3 4 5; do
    start_window
    expect_frame "$(saved_frame)" "start before move $step"
    move_window $((100 + 60 * step)) $((60 + 30 * step))
    close_window
    read -r position size <<<"$moved"
    expect_saved "State=0 Width=${size%x*} Height=${size#*x} Left=${position%,*} Top=${position#*,} " "move $step"
    start_window
    expect_frame "$moved" "start after move $step"
    close_window
done

# Closed maximised: the normal bounds stay; the next start is maximised and restores to them.
before="$(saved)"
normal="$(saved_frame)"
start_window
set_maximised add
expect_frame "0,0 1920x1080" "maximised"
close_window
expect_saved "${before/State=0/State=2}" "closed maximised"
start_window
expect_frame "0,0 1920x1080" "started maximised"
set_maximised remove
expect_frame "$normal" "restored"
# Moved after the restore: the move counts.
move_window 301 81
close_window
read -r position size <<<"$moved"
expect_saved "State=0 Width=${size%x*} Height=${size#*x} Left=${position%,*} Top=${position#*,} " "moved after restore"

# A small screen: maximise and restore give the bounds back, not the screen plus the frame.
start_screen 1280x720
rm -f "$config"
start_window
expect_frame "160,20 960x680" "first start on 1280 x 720"
set_maximised add
expect_frame "0,0 1280x720" "maximised on 1280 x 720"
set_maximised remove
expect_frame "160,20 960x680" "restored on 1280 x 720"
close_window
expect_saved "State=0 Width=960 Height=680 Left=160 Top=20 " "closed on 1280 x 720"
# A frame stored with its title bar above the screen comes back on it.
sed -i 's/^Top=.*/Top=-20/' "$config"
start_window
expect_frame "160,20 960x680" "title bar above the screen"
close_window

finish
