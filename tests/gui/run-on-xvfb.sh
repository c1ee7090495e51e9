#!/usr/bin/env bash
# Runs a widget test on a virtual X server of its own, for what only the X11 platform shows. Exits with
# 77, which CTest counts as a skip, when xvfb-run or xdotool is missing.
#   tests/gui/run-on-xvfb.sh TEST [ARGUMENT...]
set -euo pipefail
for tool in xvfb-run xdotool; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "skipped: $tool is missing (scripts/install-deps.sh installs it)"
        exit 77
    fi
done
# The other widget tests run offscreen, and a desktop's platform theme would bring its own dialogs.
unset QT_QPA_PLATFORM QT_QPA_PLATFORMTHEME WAYLAND_DISPLAY
# -a picks a free display number, so that runs side by side do not meet.
exec xvfb-run -a --server-args="-screen 0 1280x800x24" env QT_QPA_PLATFORM=xcb "$@"
