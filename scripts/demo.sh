#!/usr/bin/env bash
# Starts the machine simulator on 127.0.0.1:8000 with two released orders, then the program;
# the simulator stops with the program. Its orders are kept in <build>/demo-machine.json.
set -euo pipefail
build="${1:-build}"
bin="$build/bin"

"$bin/kelvane-machine" --bind 127.0.0.1 --port 8000 --auto-run --state "$build/demo-machine.json" &
machine=$!
trap 'kill "$machine" 2>/dev/null || true; wait "$machine" 2>/dev/null || true' EXIT
python3 "$(dirname "$0")/demo-orders.py" 127.0.0.1 8000

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "demo: no display found, running under xvfb-run"
  xvfb-run -a -s "-screen 0 1600x900x24" "$bin/kelvane"
else
  "$bin/kelvane"
fi
