#!/usr/bin/env bash
# The file dialogs under a real X server with a window manager (Xvfb and openbox), the keys sent through
# the server by xdotool: open_dialog_bench (100 Open dialogs cancelled by Escape) and memory_cycle_bench
# (the working day's cycle, its four file dialogs typed into) run on the xcb platform, their lines marked
# "under X". Without Xvfb, openbox or xdotool it says so and runs nothing.
# OXL_X_MEMORY_CYCLES sets the cycles of the working day (default 300).
set -uo pipefail
cd "$(dirname "$0")"
for tool in Xvfb openbox xdotool; do
    if ! command -v "$tool" >/dev/null; then
        echo "not run: $tool is not installed (apt-get install xvfb openbox xdotool)"
        exit 0
    fi
done
display=""
for n in $(seq 90 140); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "not run: no free X display"; exit 0; }
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xpid=$!
cleanup() { kill "$wmpid" "$xpid" 2>/dev/null; wait 2>/dev/null; }
wmpid=""
trap cleanup EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
DISPLAY=$display openbox >/dev/null 2>&1 &
wmpid=$!
sleep 1
export DISPLAY=$display QT_QPA_PLATFORM=xcb
rc=0
./open_dialog_bench || rc=1
OXL_MEMORY_CYCLES=${OXL_X_MEMORY_CYCLES:-300} ./memory_cycle_bench || rc=1
exit $rc
