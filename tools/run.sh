#!/usr/bin/env bash
# Runs the main job on the bundled sample printer of a persistent emulated machine
# (build/run/machine): installs the printer on first use and takes it through the driver code.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=Release -DQVPF_TESTS=OFF > /dev/null
cmake --build build/run --target qvhost > /dev/null
export QVPF_MACHINE_ROOT="${QVPF_MACHINE_ROOT:-$PWD/build/run/machine}"
exec build/run/tools/qvhost/qvhost --samples "$PWD/samples" "$@"
