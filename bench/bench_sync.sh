#!/usr/bin/env bash
# The synchroniser benchmark: bench/bench_sync.sh <bindir>
# Wall-clock medians first; then, with valgrind, the instructions a pass spends beyond its two code-list
# requests (collected inside the pass, not inside the requests), per order, for 1,000 and 10,000 orders.
set -euo pipefail
BIN="${1:-build/bin}"
"$BIN/kelvane_bench_sync" --benchmark_color=false
echo

if ! command -v valgrind >/dev/null; then
  echo "(valgrind not installed: no instruction counts)"
  exit 0
fi
instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null \
    --toggle-collect='TWorkOrderRemoteManager::UpdateWorkOrderManager*' \
    --toggle-collect='TAPITCPEngineClient::GetWorkOrderCodeList*' \
    --toggle-collect='TAPITCPEngineClient::Active*' \
    "$BIN/kelvane_bench_sync" --passes steady "$1" "$2" 2>&1 | sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
echo "instructions per order beyond the two code-list requests (valgrind):"
declare -A FIRST STEADY
for SIZE in 1000 10000; do
  # One pass with nothing cached (every order matched), then one more with the lists cached.
  ONE=$(instructions "$SIZE" 1)
  TWO=$(instructions "$SIZE" 2)
  FIRST[$SIZE]=$ONE
  STEADY[$SIZE]=$((TWO - ONE))
  awk -v n="$SIZE" -v f="$ONE" -v s="$((TWO - ONE))" \
    'BEGIN { printf "  %6d orders: first pass %8.1f per order, steady pass %8.1f per order\n", n, f / n, s / n }'
done
awk -v f1="${FIRST[1000]}" -v f2="${FIRST[10000]}" -v s1="${STEADY[1000]}" -v s2="${STEADY[10000]}" \
  'BEGIN { printf "  per-order cost at 10,000 over 1,000 (1.00 is linear): first %.2f, steady %.2f\n",
           (f2 / 10000) / (f1 / 1000), (s2 / 10000) / (s1 / 1000) }'
