#!/usr/bin/env bash
# Builds the named tests under AddressSanitizer and UndefinedBehaviorSanitizer, in a build tree of
# their own, and runs them headless. Only those tests and what they link are built, so that a few
# tests cost a few minutes rather than a whole sanitized build.
#   ./scripts/test-sanitized.sh tst_help tst_helpwindow
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${WQP_SANITIZED_BUILD_DIR:-$ROOT/build-asan}"
if (($# == 0)); then
  echo "usage: $0 test..." >&2
  exit 2
fi
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWQP_SANITIZERS=address,undefined >/dev/null
cmake --build "$BUILD" --parallel --target wqp_resources "$@"
names="$(IFS='|'; echo "$*")"
cd "$BUILD"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -R "^(${names})\$"
