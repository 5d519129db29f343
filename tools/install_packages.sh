#!/usr/bin/env bash
# Installs the Debian packages of tools/packages.txt that are missing (only those; with sudo when
# not root). Both set-up scripts call it first, so either works alone on a fresh machine.
set -euo pipefail
cd "$(dirname "$0")/.."

missing=()
while read -r p; do
    case "$p" in "" | \#*) continue ;; esac
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done < tools/packages.txt
((${#missing[@]})) || exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
