#!/usr/bin/env bash
# Installs with apt-get whatever the build, the tests and the program need and the machine lacks.
set -euo pipefail

OXL_PACKAGES=(cmake g++ ninja-build pkg-config qt6-base-dev qt6-base-private-dev libsqlite3-dev libngspice0-dev ngspice
              libeigen3-dev libgtest-dev libgmock-dev libbenchmark-dev fonts-dejavu-core ccache python3
              universal-ctags xvfb openbox xdotool x11-utils)

oxl_install_missing() {
    local missing=()
    for p in "${OXL_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# oxl_configure_build <build dir> [extra cmake args...]
oxl_configure_build() {
    local dir=$1; shift
    local gen=()
    command -v ninja >/dev/null && gen=(-G Ninja)
    if [ ! -f "$dir/CMakeCache.txt" ]; then
        cmake -S . -B "$dir" "${gen[@]}" -DCMAKE_BUILD_TYPE=${OXL_BUILD_TYPE:-Release} "$@"
    else
        cmake -S . -B "$dir" "$@"
    fi
    cmake --build "$dir" --parallel "${OXL_JOBS:-$(nproc)}"
}
