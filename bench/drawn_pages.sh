#!/usr/bin/env bash
# Drawn pages through rendplug.dll as whole processes (bench/DrawnPagesProcess.cpp, the install
# skipped: the machine is made once before the runs), each beside Ghostscript's pxlcolor writing
# the same pages from PostScript, in one run: a 2100 x 1500 photograph at 300 dpi (gs at 600 dpi)
# and 100 pages of 10-point Greek text in downloaded outlines.
# Usage: bench/drawn_pages.sh [Release build folder, default build/rel]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/rel}"
program="$PWD/$build/bench/drawn_pages_process"
if [ ! -x "$program" ]; then
    echo "build it first: cmake --build $build --target drawn_pages_process" >&2
    exit 1
fi
for tool in gs hyperfine; do
    command -v "$tool" > /dev/null || { echo "$tool is missing (tools/install_packages.sh)" >&2; exit 1; }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export QVPF_MACHINE_ROOT="$work/machine"
# The emulated GDI's reference picture of each page is the tests' aid, not the printing's work.
export QV_NOSHEET=1
"$program" --bits "$work/photo.bits"
"$program" photo "$work/photo.bits" # installs the sample printer; the measured runs find it there
"$program" --ps photo "$work/photo.bits" "$work/photo.ps"
"$program" --ps greek 100 "$work/greek.ps"

gs_pxl="gs -q -dBATCH -dNOPAUSE -dSAFER -sDEVICE=pxlcolor -r600 -sFONTPATH=/usr/share/fonts/truetype/dejavu"
hyperfine -N --warmup 2 --runs "${RUNS:-10}" \
    -n "rendplug photo" "$program photo $work/photo.bits" -n "gs photo" "$gs_pxl -sOutputFile=$work/photo.pxl $work/photo.ps" \
    -n "rendplug greek" "$program greek 100" -n "gs greek" "$gs_pxl -sOutputFile=$work/greek.pxl $work/greek.ps"
