#!/usr/bin/env bash
# Whole album downloads from the local album site: fenk-cli beside aria2c, one run of each a
# round with the order rotated, min and median of each, against the album's lower bounds.
# The cases, the bounds and the figures: bench/README.md. The driver is albums.py here.
#
# Usage: bench/engine/run.sh [build folder] [albums.py options: --rounds N, --cases 0ms,20ms,...]
# (needs aria2c, python3, unshare and ip: scripts/setup bench)
set -euo pipefail

build=${1:-build}
[ $# -gt 0 ] && shift
here=$(cd "$(dirname "$0")" && pwd)
for tool in aria2c python3; do
  command -v "$tool" >/dev/null || { echo "engine bench: $tool missing (scripts/setup bench)" >&2; exit 1; }
done
exec python3 "$here/albums.py" "$build" "$@"
