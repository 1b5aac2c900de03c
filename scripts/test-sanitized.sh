#!/usr/bin/env bash
# Builds under AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer, in a build tree of
# its own, and runs the tests headless: every test when none is named (what CI does), else only the
# named tests, for which only those tests and what they link are built.
#   ./scripts/test-sanitized.sh
#   ./scripts/test-sanitized.sh tst_help tst_helpwindow
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${WQP_SANITIZED_BUILD_DIR:-$ROOT/build-asan}"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWQP_SANITIZERS=address,undefined >/dev/null
export QT_QPA_PLATFORM=offscreen
# A finding of the undefined-behaviour checks names where it was reached from.
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
if (($# == 0)); then
  cmake --build "$BUILD" --parallel "$(nproc)"
  cd "$BUILD"
  exec ctest --output-on-failure --parallel "$(nproc)"
fi
cmake --build "$BUILD" --parallel "$(nproc)" --target wqp_resources "$@"
names="$(IFS='|'; echo "$*")"
cd "$BUILD"
exec ctest --output-on-failure --parallel "$(nproc)" -R "^(${names})\$"
