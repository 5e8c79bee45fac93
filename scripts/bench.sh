#!/usr/bin/env bash
# Runs every benchmark of a build folder: scripts/bench.sh <builddir>
set -euo pipefail
BUILD="${1:-build}"
BIN="$BUILD/bin"

need() {
  if [[ ! -x "$BIN/$1" ]]; then
    echo "bench: $BIN/$1 is missing (is libbenchmark-dev installed?)" >&2
    exit 1
  fi
}

need kelvane_bench_api
need kelvane_bench_parse
need kelvane_bench_lists
need kelvane_bench_memento
need kelvane_bench_workorders
need kelvane_bench_sync
need kelvane_bench_machine_page
need kelvane_bench_ftp_upload
need kelvane_bench_history

echo "== machine round trip: TAPITCPEngineClient against a bare socket"
"$BIN/kelvane_bench_api"
echo

echo "== reply parsing: typed path reads against a bare nlohmann::json::parse"
"$BIN/kelvane_bench_parse"
echo

# Instruction counts do not depend on the load of the machine the way times do.
if command -v valgrind >/dev/null; then
  REPEAT=50
  instructions() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$BIN/kelvane_bench_parse" --repeat "$1" "$REPEAT" 2>&1 |
      sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
  }
  BASE=$(instructions none)
  declare -A PER
  for CASE in cnc-record cnc-parse order-record order-parse; do
    PER[$CASE]=$(( ($(instructions "$CASE") - BASE) / REPEAT ))
  done
  echo "instructions per call (valgrind):"
  for PAIR in "cnc-record cnc-parse" "order-record order-parse"; do
    set -- $PAIR
    awk -v r="${PER[$1]}" -v p="${PER[$2]}" -v n="$1" \
      'BEGIN { printf "  %-13s %10d   bare parse %10d   ratio %.2fx (target <= 2.00x)\n", n, r, p, r / p }'
  done
else
  echo "(valgrind not installed: no instruction counts)"
fi
echo

echo "== list replies: file and code lists of 1,000 to 8,000 numeric names read through the client"
"$BIN/kelvane_bench_lists" --benchmark_color=false
echo

echo "== work order file: memento save + load against bare pugixml"
"$BIN/kelvane_bench_memento" --benchmark_color=false
echo

echo "== archive: loading and looking up work orders against bare pugixml parsing"
"$BIN/kelvane_bench_workorders" --benchmark_color=false
echo

echo "== synchroniser: one pass over 1,000 and 10,000 unchanged orders"
bash "$(dirname "$0")/../bench/bench_sync.sh" "$BIN"
echo

echo "== machine page: one polling tick against the same requests on a bare socket"
QT_QPA_PLATFORM=offscreen "$BIN/kelvane_bench_machine_page" 300
echo

echo "== machine history: polling tick with history on and off; report query over a year of history"
"$BIN/kelvane_bench_history" --benchmark_color=false
echo

echo "== FTP upload: 100 MB through the upload worker against curl -T, same local pyftpdlib"
"$BIN/kelvane_bench_ftp_upload" --benchmark_color=false
echo

echo "== publishing: the tick's publishing call off and on, one snapshot hand-off, 50 publishers on one mosquitto"
if [[ -x "$BIN/kelvane_bench_publish" ]] && [[ -x /usr/sbin/mosquitto ]]; then
  "$BIN/kelvane_bench_publish" --benchmark_color=false
else
  echo "(kelvane_bench_publish or mosquitto missing: skipped)"
fi
