#!/usr/bin/env bash
# Runs a fuzz target as its test does and fails the test when libFuzzer fails, or when the
# target gains no coverage from its corpus: the coverage libFuzzer reports once the corpus is
# read (its "INITED cov:" figure) must be above what an empty input alone reaches, which is all a
# target reaches whose every input stops at a failed set-up or before the code under test.
#
# Usage: fuzz/run_target.sh <target> <libFuzzer flags and corpus folders, as the test passes them>
set -u

target="$1"
shift
log="$(mktemp)"
empty="$(mktemp -d)"
trap 'rm -rf "$log" "$empty"' EXIT

# The "cov:" figure of libFuzzer's INITED line in the log; nothing when there is no such line.
inited_cov() {
    sed -n 's/^#[0-9]*[[:space:]]*INITED.* cov: \([0-9][0-9]*\).*/\1/p' "$1" | tail -n 1
}

"$target" "$@" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
if [ "$status" -ne 0 ]; then
    echo "run_target: $(basename "$target") failed (status $status)" >&2
    exit "$status"
fi
corpus_cov="$(inited_cov "$log")"

"$target" -runs=0 "$empty" > "$log" 2>&1
empty_cov="$(inited_cov "$log")"

if [ -z "$corpus_cov" ] || [ -z "$empty_cov" ]; then
    echo "run_target: $(basename "$target") reports no INITED coverage" >&2
    exit 1
fi
echo "run_target: $(basename "$target"): coverage $corpus_cov from the corpus, $empty_cov from an empty input"
if [ "$corpus_cov" -le "$empty_cov" ]; then
    echo "run_target: $(basename "$target") gains no coverage from its corpus" >&2
    exit 1
fi
