#!/usr/bin/env bash
# Installs what is missing, builds a debug build with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs every test (fuzz corpora included) through ctest.
set -euo pipefail
cd "$(dirname "$0")"
./tools/install-deps.sh
jobs=$(nproc)
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMERCANTO_SANITIZE=ON -DMERCANTO_BENCH=ON
cmake --build build/test -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The window smoke test needs an X display; without one it runs on Xvfb. It runs before ctest
# so that ctest's summary closes the output. Xvfb would otherwise reset whenever its last client
# leaves, and a test connecting during that reset is refused the display.
if [ -z "${DISPLAY:-}" ]; then
  LSAN_OPTIONS="suppressions=$PWD/tests/smoke/lsan.supp" \
    xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" \
    build/test/tests/test_smoke
fi
ctest --test-dir build/test --output-on-failure -j "$jobs"
