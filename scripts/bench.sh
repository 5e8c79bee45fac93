#!/usr/bin/env bash
# Runs every benchmark of a build folder: scripts/bench.sh <builddir>
set -euo pipefail
BUILD="${1:-build}"
BIN="$BUILD/bin"

run() {
  local name="$1"; shift
  if [[ ! -x "$BIN/$name" ]]; then
    echo "bench: $BIN/$name is missing (is libbenchmark-dev installed?)" >&2
    exit 1
  fi
  echo "== $name"
  "$BIN/$name" "$@"
  echo
}

run kelvane_bench_api --benchmark_color=false
