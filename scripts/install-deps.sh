#!/usr/bin/env bash
# Installs the Debian packages of the given lists (file names in scripts/; default
# debian-packages.txt, what building and running need) that are missing, and Node.js with npm
# for the pages when `node` or `npm` is not on PATH.
# Does nothing (and needs no network) when everything is already installed.
#   scripts/install-deps.sh                                        # build and run
#   scripts/install-deps.sh debian-packages.txt debian-packages-test.txt   # tests too
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
lists=("$@")
if [ ${#lists[@]} -eq 0 ]; then lists=(debian-packages.txt); fi
wanted=()
for list in "${lists[@]}"; do
  mapfile -t -O "${#wanted[@]}" wanted < <(grep -v -E '^\s*(#|$)' "$here/$list")
done
missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
# Node.js may come from another source than Debian's packages; only a missing one is installed.
if ! command -v node >/dev/null 2>&1; then missing+=(nodejs); fi
if ! command -v npm >/dev/null 2>&1; then missing+=(npm); fi
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "install-deps: installing ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
