#!/usr/bin/env bash
# fenk-cli --update with nothing new, against the bound of the pages walked one at a time at
# 20 ms an answer: a member's list of 32 albums and a catalogue of 1,001 albums. The driver is
# update.py here; the cases and the figures: bench/README.md.
#
# Usage: bench/update/run.sh [build folder] [update.py options: --rounds N, --cases 32,1000,
# --before OLD_FENK_CLI, --compare OTHER_FENK_CLI]
set -euo pipefail

build=${1:-build}
[ $# -gt 0 ] && shift
here=$(cd "$(dirname "$0")" && pwd)
command -v python3 >/dev/null || { echo "update bench: python3 missing" >&2; exit 1; }
exec python3 "$here/update.py" "$build" "$@"
