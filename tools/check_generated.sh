#!/usr/bin/env bash
# Fails, naming each file, when a generated file checked in differs from what its generator writes
# now: re-runs every row of tools/codegen/generated.txt (output, then the command that writes it
# to standard output) into a temporary folder and compares.
# Usage: check_generated.sh [ROOT]    checks the tree at ROOT (default: this repository)
#        check_generated.sh --planted  checks that a copy of the tree with one edited output fails,
#                                      for each output in turn, and that the copy unedited passes
#        check_generated.sh ROOT --made DIR
#                                      compares with what the generators wrote into DIR before
#                                      (the row's number a file), running none of them
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

if [ "${1:-}" = "--planted" ]; then
    root="$(dirname "$here")"
    copy="$(mktemp -d)"
    trap 'rm -rf "$copy"' EXIT
    mkdir -p "$copy/tools"
    cp -r "$root/tools/codegen" "$copy/tools/"
    outputs=()
    while read -r output command; do
        case "$output" in "" | \#*) continue ;; esac
        mkdir -p "$copy/$(dirname "$output")"
        cp "$root/$output" "$copy/$output"
        outputs+=("$output")
    done < "$root/tools/codegen/generated.txt"
    # The generators run once; each planted edit is compared with what they wrote.
    made="$copy/made"
    mkdir "$made"
    if ! QVPF_GENERATED_KEEP="$made" "$here/check_generated.sh" "$copy" > /dev/null 2> "$copy/log"; then
        cat "$copy/log" >&2
        echo "the unedited copy fails" >&2
        exit 1
    fi
    status=0
    for output in "${outputs[@]}"; do
        cp "$copy/$output" "$copy/$output.kept"
        # One changed digit in the middle of the file, as a hand edit would leave it.
        python3 - "$copy/$output" << 'PY'
import sys
path = sys.argv[1]
data = open(path, encoding='utf-8').read()
at = next(i for i in range(len(data) // 2, len(data)) if data[i].isdigit())
open(path, 'w', encoding='utf-8').write(data[:at] + str((int(data[at]) + 1) % 10) + data[at + 1:])
PY
        if "$here/check_generated.sh" "$copy" --made "$made" > /dev/null 2> "$copy/log" ||
            ! grep -qF "$output" "$copy/log"; then
            echo "an edit of $output goes unnoticed" >&2
            status=1
        fi
        mv "$copy/$output.kept" "$copy/$output"
    done
    ((status)) || echo "each of ${#outputs[@]} planted edits is found"
    exit $status
fi

root="$(cd "${1:-$here/..}" && pwd)"
reuse=""
if [ "${2:-}" = "--made" ]; then
    reuse="$(cd "$3" && pwd)"
fi
cd "$root"
list=tools/codegen/generated.txt
if [ ! -f "$list" ]; then
    echo "$list: missing" >&2
    exit 1
fi
fresh="$(mktemp -d)"
trap 'rm -rf "$fresh"' EXIT
status=0
rows=0
while read -r output command; do
    case "$output" in "" | \#*) continue ;; esac
    rows=$((rows + 1))
    if [ -z "$command" ]; then
        echo "$list: $output has no command" >&2
        status=1
        continue
    fi
    made="$fresh/$rows"
    if [ -n "$reuse" ]; then
        made="$reuse/$rows"
    elif ! bash -c "$command" > "$made" 2> "$made.err"; then
        echo "$output: the generator fails ($command):" >&2
        cat "$made.err" >&2
        status=1
        continue
    fi
    if [ ! -f "$output" ]; then
        echo "$output: missing; $command writes it" >&2
        status=1
    elif ! cmp -s "$made" "$output"; then
        echo "$output: differs from what $command writes now (regenerate it, do not edit it):" >&2
        diff "$output" "$made" | head -n 10 >&2 || true
        status=1
    fi
done < "$list"
# What the generators wrote stays for a caller that compares again (the planted check).
if [ -n "${QVPF_GENERATED_KEEP:-}" ]; then
    cp "$fresh"/* "$QVPF_GENERATED_KEEP"/
fi
((status)) || echo "$rows generated files are current"
exit $status
