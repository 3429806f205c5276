#!/usr/bin/env bash
# Installs what is missing, builds the program and starts build/bin/Oxlen2000 with the given arguments
# (an optional settings folder). The first start fills the per-user folders.
set -euo pipefail
cd "$(dirname "$0")"
source tools/deps.sh
oxl_install_missing

BUILD_DIR=${OXL_BUILD_DIR:-build}
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(cd .. && pwd)}
# The precompiled header is cacheable only with these relaxed checks.
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
    gen=()
    command -v ninja >/dev/null && gen=(-G Ninja)
    cmake -S . -B "$BUILD_DIR" "${gen[@]}" -DCMAKE_BUILD_TYPE=${OXL_BUILD_TYPE:-Release}
fi
cmake --build "$BUILD_DIR" --parallel "$(nproc)" --target Oxlen2000

exec "$BUILD_DIR/bin/Oxlen2000" "$@"
