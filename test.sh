#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test (offscreen). Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
source tools/deps.sh
oxl_install_missing

BUILD_DIR=${OXL_BUILD_DIR:-build}
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
# The precompiled header is cacheable only with these relaxed checks.
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
# Clones in other folders share the cache: paths below the parent folder are hashed relative.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(cd .. && pwd)}
oxl_configure_build "$BUILD_DIR" -DOXL_BUILD_TESTS=ON -DOXL_BUILD_BENCH=ON

export QT_QPA_PLATFORM=offscreen
cd "$BUILD_DIR"
ctest --output-on-failure --parallel "$(nproc)" "$@"
