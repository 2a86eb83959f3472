#!/usr/bin/env bash
# Whole album downloads from the local album site: fenk-cli at 1, 4 and 8 parallel downloads
# beside aria2c, which is given the album's photo list and 8 connections, all through the site
# as their proxy, in the same run. Three cases: 0 ms and 20 ms per response, and 20 ms with the
# site's line limited to 16 Mbit/s. Prints a Markdown table (bench/README.md keeps the figures).
#
# Usage: bench/engine/run.sh [build folder]   (needs hyperfine, aria2c, python3: scripts/setup bench)
set -euo pipefail

build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
photos=${FENK_BENCH_PHOTOS:-200}
per_page=${FENK_BENCH_PER_PAGE:-18}
photo_size=${FENK_BENCH_PHOTO_SIZE:-1760x1320}  # about 200 KB a photo
runs=${FENK_BENCH_RUNS:-5}

for tool in "$build/bin/fenk-cli" "$build/bin/fenk-testsite"; do
  [ -x "$tool" ] || { echo "engine bench: $tool is not built" >&2; exit 1; }
done
for tool in hyperfine aria2c python3; do
  command -v "$tool" >/dev/null || { echo "engine bench: $tool missing (scripts/setup bench)" >&2; exit 1; }
done

work=$(mktemp -d)
site_pid=""
cleanup() {
  [ -n "$site_pid" ] && kill "$site_pid" 2>/dev/null && wait "$site_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Starts the site for one case; sets port, address and bytes.
start_site() {
  local latency=$1 kilobits=$2
  local options=(--albums 1 --photos "$per_page" --album-photos "$photos" --photo-size "$photo_size"
                 --latency "$latency" --photo-list "$work/photos.txt")
  [ "$kilobits" -gt 0 ] && options+=(--bandwidth "$kilobits")
  "$build/bin/fenk-testsite" "${options[@]}" >"$work/site.out" &
  site_pid=$!
  until grep -q '^  personal' "$work/site.out" 2>/dev/null; do
    kill -0 "$site_pid" 2>/dev/null || { echo "engine bench: fenk-testsite ended" >&2; exit 1; }
    sleep 0.2
  done
  port=$(sed -n 's/^fenk-testsite listening on 127.0.0.1:\([0-9]*\)$/\1/p' "$work/site.out")
  read -r _ _ _ pages _ kb _ address _ < <(grep -m1 '^  personal' "$work/site.out")
  echo "$pages" >"$work/pages"
  echo "$kb" >"$work/kb"
  echo "$address" >"$work/address"
}

stop_site() {
  kill "$site_pid" 2>/dev/null || true
  wait "$site_pid" 2>/dev/null || true
  site_pid=""
}

run_case() {
  local name=$1 latency=$2 kilobits=$3 case_runs=$4
  local key="case-$latency-$kilobits"
  start_site "$latency" "$kilobits"
  local proxy="127.0.0.1:$port" address
  address=$(cat "$work/address")
  mkdir -p "$work/home" "$work/store" "$work/aria"
  local fenk="env FENK_HOME=$work/home $build/bin/fenk-cli -q -d $work/store --proxy $proxy"
  local aria="aria2c -q -i $work/photos.txt -d $work/aria -j 8 -x 1 -s 1 --all-proxy=http://$proxy"
  aria+=" --allow-overwrite=true --auto-file-renaming=false --file-allocation=none"
  aria+=" --max-tries=1 --connect-timeout=10 --timeout=60"
  local warmup=1
  [ "$case_runs" -le 1 ] && warmup=0
  hyperfine --style none --runs "$case_runs" --warmup "$warmup" --export-json "$work/$key.json" \
    -n "fenk-cli -j 1" "$fenk -j 1 $address" \
    -n "fenk-cli -j 4" "$fenk -j 4 $address" \
    -n "fenk-cli -j 8" "$fenk -j 8 $address" \
    -n "aria2c -j 8 (photo list)" "$aria" >&2
  ls "$work/aria" | wc -l >"$work/$key.aria-files"
  python3 - "$work/$key.json" "$name" "$latency" "$kilobits" "$(cat "$work/pages")" \
    "$photos" "$(cat "$work/kb")" "$(cat "$work/$key.aria-files")" >>"$work/table.md" <<'EOF'
import json, sys
path, name, latency, kilobits, pages, photos, kb, aria_files = sys.argv[1:]
latency, kilobits, pages, photos, kb = int(latency), int(kilobits), int(pages), int(photos), int(kb)
results = json.load(open(path))["results"]
lat = latency / 1000.0
transfer = (kb * 1024 * 8 / (kilobits * 1000.0)) if kilobits else 0.0
for r in results:
    command = r["command"]
    connections = 1 if "-j 1" in command else 4 if "-j 4" in command else 8
    bound = max((pages + 1) * lat, photos * lat / connections, transfer)
    mean = r["mean"]
    ratio = f"{mean / bound:.2f}" if bound > 0 else "–"
    seq = ""
    if connections == 1 and lat > 0:
        seq = f"{mean / ((pages + photos) * lat):.2f}"
    note = f" ({aria_files} files)" if command.startswith("aria2c") and int(aria_files) != photos else ""
    print(f"| {name} | {command}{note} | {mean:.3f} ± {r['stddev'] or 0:.3f} | {photos / mean:.0f} | "
          f"{bound:.3f} | {ratio} | {seq or '–'} |")
EOF
  stop_site
  rm -rf "$work/aria" "$work/store"
}

{
  echo "| case | downloader | seconds (mean ± sd) | photos/s | lower bound (s) | × bound | × sequential bound |"
  echo "|---|---|---|---|---|---|---|"
} >"$work/table.md"
run_case "0 ms" 0 0 "$runs"
run_case "20 ms" 20 0 "$runs"
run_case "20 ms, 16 Mbit/s" 20 16000 1

echo "Album: $photos photos of about $(( $(cat "$work/kb") / photos )) KB in $(cat "$work/pages") pages;" \
  "lower bound max((pages + 1) x latency, photos x latency / connections, bytes / bandwidth);" \
  "sequential bound (pages + photos) x latency."
cat "$work/table.md"
