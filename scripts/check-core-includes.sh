#!/usr/bin/env bash
# Fails when an object of the core library (or the simulator) was compiled with a Qt Gui, Widgets or Svg
# header: the core must build and run without them. Reads the header lists Ninja recorded in the build:
#   scripts/check-core-includes.sh <builddir>
set -euo pipefail
BUILD="${1:-build}"
ninja -C "$BUILD" -t deps | awk '
  /^[^ ]/ { core = ($1 ~ /CMakeFiles\/(kelvane_core|kelvane_simulator)\.dir\//); object = $1; sub(/:$/, "", object); next }
  core && $1 ~ /\/Qt(Gui|Widgets|Svg|SvgWidgets|OpenGL)\// { print object " includes " $1; bad = 1 }
  END { exit bad }
' && echo "core includes no Gui/Widgets header"
