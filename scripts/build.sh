#!/usr/bin/env bash
# Configures and builds into ./build (no debug info; ccache when present).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
# rcc writes each resource's modification time into its generated source; a fixed one lets a
# fresh clone reuse the compiler cache for it.
export QT_RCC_SOURCE_DATE_OVERRIDE=${QT_RCC_SOURCE_DATE_OVERRIDE:-1}
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build build --parallel "$(nproc)"
