#!/usr/bin/env bash
# Writes one PNG per page and per notable state to <build>/screenshots, headless.
set -euo pipefail
build="${1:-build}"
out="$build/screenshots"
mkdir -p "$out"
QT_QPA_PLATFORM=offscreen "$build/bin/kelvane-screenshots" "$out"
ls -1 "$out"
