#!/usr/bin/env bash
# Installs what is missing, builds a release build and starts the game.
set -euo pipefail
cd "$(dirname "$0")"
./tools/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DMERCANTO_TESTS=OFF -DMERCANTO_BENCH=OFF
cmake --build build/release --target mercanto
exec build/release/bin/mercanto "$@"
