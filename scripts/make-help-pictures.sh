#!/usr/bin/env bash
# Makes the help pages' pictures again from the program's real windows: builds helpshots,
# runs it headless against the simulated tuner and writes the PNGs into resources/Help/images.
# Run it after changing a window the help shows, look at the pictures, and commit them.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${WQP_BUILD_DIR:-$ROOT/build}"
OUT="$ROOT/resources/Help/images"

if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$BUILD" --target helpshots

mkdir -p "$OUT"
QT_QPA_PLATFORM=offscreen "$BUILD/bin/helpshots" "$OUT"

# Smaller files for the same pixels, where the tool is at hand.
if command -v optipng >/dev/null; then
  optipng -quiet -o2 -strip all "$OUT"/*.png
fi
