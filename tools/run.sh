#!/usr/bin/env bash
# Runs the main job on the bundled sample printer of a persistent emulated machine
# (build/run/machine): installs the printer on first use and takes it through the driver code;
# then prints the sample application's document through the render side (reference pictures in
# build/run/pages and the calls the rendering plug-in received; its PCL XL job rendered there by
# the PCL XL interpreter, each page beside its reference with a line of how far they part); then
# finds and shows a
# simulated printer of the family on loopback through the PSW interface.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install_packages.sh
cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=Release -DQVPF_TESTS=OFF > /dev/null
cmake --build build/run --target qvhost > /dev/null
cmake --build build/run --target pswhost > /dev/null
cmake --build build/run --target rendhost > /dev/null
export QVPF_MACHINE_ROOT="${QVPF_MACHINE_ROOT:-$PWD/build/run/machine}"
build/run/tools/qvhost/qvhost --samples "$PWD/samples" "$@"
echo
rend_out=build/run/rendhost.txt
# A job rendhost could not print leaves no older job file behind for the interpreter.
rm -f build/run/pages/*-job.prn build/run/pages/jobs.txt
build/run/tools/rendhost/rendhost --out "$PWD/build/run/pages" | tee "$rend_out"
echo; echo "The platform's call record keeps the last $(sed -n 's/.*kDefaultRenderRecordBound = \([0-9]*\);.*/\1/p' platform/emu/EmuRender.h) calls of each kind (plug-in calls, engine calls, document events), a setting of the emulated machine."

# The document's job is rendered by the PCL XL interpreter at the printer's 600 dpi, and each
# page put beside its reference picture: reference | print | difference as page-N-compare.png,
# with a line per page (compared at 150 dpi).
pcl_render="${QVPF_PCL_TOOLS:-$PWD/../shared/tools/pcl}/render"
document_job="$PWD/build/run/pages/document-job.prn"
echo
if [ ! -f "$document_job" ]; then
    echo "The sample document's job is the probe plug-in's call list, not PCL XL: the interpreter renders the blank document below."
elif [ ! -x "$pcl_render" ]; then
    echo "The PCL XL interpreter is not there ($pcl_render): the document's job is not rendered."
else
    pcl_dir="$(mktemp -d)"
    echo "The sample document's pages as the PCL XL interpreter prints them, beside their references:"
    if "$pcl_render" --dpi 600 --color "$document_job" "$pcl_dir" > /dev/null; then
        build/run/tools/rendhost/rendhost --compare "$pcl_dir" 600 --out "$PWD/build/run/pages" \
            || echo "A page could not be compared (above)."
    else
        echo "The PCL XL interpreter reports an error in the job (above)."
    fi
    rm -rf "$pcl_dir"
fi

# Every whole job of rendplug.dll that rendhost kept (build/run/pages/jobs.txt lists each with its
# label): the interpreter's page count and the size of each page.
render_job() {
    local label="$1" job="$2" dir
    if [ ! -f "$job" ]; then return; fi
    if [ ! -x "$pcl_render" ]; then
        echo "The job $(basename "$job") ($label) is not rendered: the PCL XL interpreter is not there ($pcl_render)."
        return
    fi
    dir="$(mktemp -d)"
    echo
    echo "The job $(basename "$job") ($label) through the PCL XL interpreter:"
    if "$pcl_render" --dpi 100 "$job" "$dir" | tail -n 1; then
        python3 - "$dir"/page-*.png << 'PY'
import re, struct, sys
pages = sorted(sys.argv[1:], key=lambda p: int(re.search(r"page-(\d+)", p).group(1)))
for number, page in enumerate(pages, 1):
    with open(page, "rb") as f:
        width, height = struct.unpack(">II", f.read(24)[16:24])
    print(f"page {number}: {width * 25.4 / 100:.0f} x {height * 25.4 / 100:.0f} mm")
PY
    else
        echo "The PCL XL interpreter reports an error in the job (above)."
    fi
    rm -rf "$dir"
}
if [ -f build/run/pages/jobs.txt ]; then
    while IFS=$'\t' read -r job label; do
        render_job "$label" "$PWD/build/run/pages/$job"
    done < build/run/pages/jobs.txt
fi

# The printer-management part: snmpsim serves the full data set on two loopback addresses, at a
# free port that pswhost's --agent-port puts in place of the printers' port 161.
if ! command -v snmpsimd > /dev/null; then
    echo "The simulated printer part needs snmpsim (Debian package snmpsim), which could not be installed."
    exit 0
fi
sim_dir="$(mktemp -d)"
sim_pid=""
stop_sim() {
    if [ -n "$sim_pid" ]; then kill "$sim_pid" 2> /dev/null || true; fi
    rm -rf "$sim_dir"
}
trap stop_sim EXIT
trap 'exit 130' INT TERM
mkdir "$sim_dir/data" "$sim_dir/cache"
cp tests/devmgmt/data/fullcolour.snmprec "$sim_dir/data/"
# As root snmpsim runs as nobody, which must read the data and write its index.
chmod 755 "$sim_dir" "$sim_dir/data"
chmod 777 "$sim_dir/cache"
sim_user=()
if [ "$(id -u)" -eq 0 ]; then sim_user=(--process-user=nobody --process-group=nogroup); fi
sim_port="$(python3 -c 'import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
snmpsimd --v2c-arch --data-dir="$sim_dir/data" --cache-dir="$sim_dir/cache" \
    --logging-method=null --agent-udpv4-endpoint="127.0.0.1:$sim_port" \
    --agent-udpv4-endpoint="127.0.0.2:$sim_port" "${sim_user[@]}" > /dev/null 2>&1 &
sim_pid=$!
pswhost=(build/run/tools/pswhost/pswhost --community fullcolour --agent-port "$sim_port")
# The agent indexes its data before it answers.
for _ in $(seq 60); do
    if "${pswhost[@]}" --timeout 250 discover 127.0.0.1 > /dev/null 2>&1; then break; fi
done
echo
"${pswhost[@]}" --timeout 300 discover 127.0.0.1-127.0.0.3
echo
"${pswhost[@]}" --timeout 1000 show 127.0.0.1
