#!/usr/bin/env bash
# Fuzzes one harness for a while on one core: fuzz/run.sh <harness> <seconds>
# Harnesses: fuzz_project fuzz_library fuzz_waveform fuzz_settings fuzz_profile fuzz_thermal_library
# fuzz_subindex fuzz_sfl fuzz_rawfile fuzz_wirelist fuzz_sparam fuzz_ascii_project. New inputs that reach new
# code go to build-fuzz/corpus/<harness>/; a crash is written to build-fuzz/crashes/<harness>/ and belongs,
# once fixed, in fuzz/corpus/<harness>/.
set -euo pipefail
cd "$(dirname "$0")/.."
harness=${1:?harness name}
seconds=${2:-600}
dir=${OXL_FUZZ_BUILD_DIR:-build-fuzz}
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(cd .. && pwd)}
if [ ! -f "$dir/CMakeCache.txt" ]; then
    gen=()
    command -v ninja >/dev/null && gen=(-G Ninja)
    CC=clang CXX=clang++ cmake -S . -B "$dir" "${gen[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOXL_FUZZ=ON \
        -DOXL_BUILD_TESTS=OFF -DOXL_BUILD_BENCH=OFF
fi
cmake --build "$dir" --target "$harness" --parallel "${OXL_JOBS:-2}"
mkdir -p "$dir/corpus/$harness" "$dir/crashes/$harness"
export QT_QPA_PLATFORM=offscreen
exec "$dir/bin/$harness" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$dir/crashes/$harness/" "$dir/corpus/$harness" "fuzz/corpus/$harness"
