#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test (offscreen). Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
source tools/deps.sh
oxl_install_missing

BUILD_DIR=${OXL_BUILD_DIR:-build}
EXTRA=()
# OXL_SANITIZE=1: AddressSanitizer and UndefinedBehaviorSanitizer, in a build folder of their own.
if [ "${OXL_SANITIZE:-0}" = 1 ]; then
    BUILD_DIR=${OXL_BUILD_DIR:-build-sanitize}
    OXL_BUILD_TYPE=${OXL_BUILD_TYPE:-Debug}
    export OXL_BUILD_TYPE
    EXTRA=(-DOXL_SANITIZE=ON)
    export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=0}
    export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tools/sanitize/lsan.supp:print_suppressions=0}
    export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
fi
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
# The precompiled header is cacheable only with these relaxed checks.
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
# Clones in other folders share the cache: paths below the parent folder are hashed relative.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(cd .. && pwd)}
oxl_configure_build "$BUILD_DIR" -DOXL_BUILD_TESTS=ON -DOXL_BUILD_BENCH=ON "${EXTRA[@]}"
# Every function the product holds is called by the product (or listed with its reason).
python3 tools/check-unreached .

export QT_QPA_PLATFORM=offscreen
cd "$BUILD_DIR"
# Every run proves the suite in a home and a temporary folder named with letters outside ASCII (OXL_UTF8_HOME=0
# leaves HOME as it is), each run from fresh, empty ones. (The cache folder above was fixed before HOME changes.)
if [ "${OXL_UTF8_HOME:-1}" = 1 ]; then
    TEST_ROOT="$PWD/prüf-ø"
    rm -rf -- "$TEST_ROOT"
    export HOME="$TEST_ROOT/home-ö"
    export TMPDIR="$TEST_ROOT/tmp-ü"
    export XDG_CONFIG_HOME="$HOME/.config-ä"
    export XDG_DATA_HOME="$HOME/.local/share-é"
    export XDG_CACHE_HOME="$HOME/.cache-å"
    export XDG_STATE_HOME="$HOME/.local/state-ñ"
    export XDG_RUNTIME_DIR="$TEST_ROOT/runtime-ß"
    mkdir -p -- "$HOME" "$TMPDIR" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME" \
        "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
fi
ctest --output-on-failure --parallel "$(nproc)" "$@"
