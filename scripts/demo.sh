#!/usr/bin/env bash
# Starts the machine simulator on 127.0.0.1:8000 and then the program; the simulator stops with the program.
set -euo pipefail
build="${1:-build}"
bin="$build/bin"

"$bin/kelvane-machine" --bind 127.0.0.1 --port 8000 --auto-run &
machine=$!
trap 'kill "$machine" 2>/dev/null || true; wait "$machine" 2>/dev/null || true' EXIT

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "demo: no display found, running under xvfb-run"
  xvfb-run -a -s "-screen 0 1600x900x24" "$bin/kelvane"
else
  "$bin/kelvane"
fi
