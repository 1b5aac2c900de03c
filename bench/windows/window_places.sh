#!/usr/bin/env bash
# Opens a window of the program in many fresh runs under an X server with a window manager and
# counts the runs in which its content opened away from its designed place.
#
#   bench/windows/window_places.sh [window] [runs] [busy loops]
#
# window: main, save, restore, perband, faulttable, help, about (default save); runs: default 20; busy
# loops: processes that spin while the runs go on, for a busy machine (default 0). Needs Xvfb,
# openbox and xwininfo (apt-get install xvfb openbox x11-utils). The program's build is in
# $WQP_BUILD_DIR, else ./build.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD="${WQP_BUILD_DIR:-$ROOT/build}"
WINDOW="${1:-save}"
RUNS="${2:-20}"
BUSY="${3:-0}"
DISPLAY_NUMBER="${WINDOW_PLACES_DISPLAY:-57}"

work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb ":$DISPLAY_NUMBER" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=":$DISPLAY_NUMBER"
for _ in $(seq 50); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1

if [ "$WINDOW" = restore ]; then
  # A restore reads a file that a save made first.
  WINDOW_PLACES_FILE="$work/kept.WQP640Config" QT_QPA_PLATFORM=xcb "$BUILD/bin/window_places" save >/dev/null
  export WINDOW_PLACES_FILE="$work/kept.WQP640Config"
fi

for _ in $(seq "$BUSY"); do
  bash -c 'while :; do :; done' &
  pids+=($!)
done

off=0
for run in $(seq "$RUNS"); do
  out="$(QT_QPA_PLATFORM=xcb "$BUILD/bin/window_places" "$WINDOW" 2>/dev/null || true)"
  # With WINDOW_PLACES_DEBUG set, the moves the run printed too.
  if [ -n "${WINDOW_PLACES_DEBUG:-}" ]; then echo "$out"; fi
  line="$(grep -E "^$WINDOW " <<<"$out" | tail -1 || true)"
  echo "$run: $line"
  case "$line" in *" ok") ;; *) off=$((off + 1)) ;; esac
done
echo "$WINDOW: $((RUNS - off)) of $RUNS at their place, $off away ($BUSY busy loops)"
