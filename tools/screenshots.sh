#!/usr/bin/env bash
# Starts Oxlen2000 under a virtual X server (xvfb-run, installed when missing) with a fresh home folder,
# runs the given steps in order and writes a PNG of the screen at start and after every step, so anyone
# can look at the windows. A dialog that a step opens is shot while it is up and then closed.
#
#   tools/screenshots.sh [-o <folder>] [-b <build folder>] [-s <width>x<height>]
#                        [--select <explorer node key> | --click <menu or task tool name>]...
#
# Examples:
#   tools/screenshots.sh --click mnuAbout                    start-up and the about box
#   tools/screenshots.sh --select OX6_1_1 --click TSK,29     the Edit page task of the page node
set -euo pipefail
cd "$(dirname "$0")/.."

out=screenshots
build=${OXL_BUILD_DIR:-build}
size=1280x1024
steps=()
while [ $# -gt 0 ]; do
    case "$1" in
        -o) out=$2; shift 2 ;;
        -b) build=$2; shift 2 ;;
        -s) size=$2; shift 2 ;;
        --click | --select)
            [ $# -ge 2 ] || { echo "screenshots.sh: $1 needs a name" >&2; exit 2; }
            steps+=("$1" "$2"); shift 2 ;;
        -h | --help) sed -n '2,12p' "$0"; exit 0 ;;
        *) echo "screenshots.sh: unknown argument \"$1\"" >&2; exit 2 ;;
    esac
done

program=$build/bin/Oxlen2000
if [ ! -x "$program" ]; then
    echo "screenshots.sh: no program at $program; build it first (cmake --build $build --target Oxlen2000)" >&2
    exit 1
fi
if ! command -v xvfb-run >/dev/null; then
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends xvfb xauth
fi

# A fresh home: the program starts as on a new machine and leaves nothing behind.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/runtime" "$out"
chmod 700 "$home/runtime"
out=$(cd "$out" && pwd)
rm -f "$out"/*.png

HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_RUNTIME_DIR=$home/runtime \
    QT_QPA_PLATFORM=xcb OXLEN_HOME="" \
    timeout 180 xvfb-run -a -s "-screen 0 ${size}x24" "$program" --screenshots "$out" "${steps[@]}"
echo "screenshots in $out:"
ls -1 "$out"
