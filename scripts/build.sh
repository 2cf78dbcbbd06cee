#!/usr/bin/env bash
# Configures and builds into ./build (no debug info; ccache when present).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
# rcc writes each resource's modification time into its generated source; a fixed one lets a
# fresh clone reuse the compiler cache for it.
export QT_RCC_SOURCE_DATE_OVERRIDE=${QT_RCC_SOURCE_DATE_OVERRIDE:-1}
# The build number beside the version ("Version 0.1.0 (41)"): the commit count of this checkout;
# none where the tree is no git checkout of its own or git is missing. Only the one source that
# shows it compiles again when it changes. A packager's -DQUILLORY_BUILD_NUMBER=... comes later
# and wins.
build_number=
if command -v git >/dev/null 2>&1 &&
    [ "$(git -C "$top" rev-parse --show-toplevel 2>/dev/null)" = "$(pwd -P)" ]; then
    build_number=$(git -C "$top" rev-list --count HEAD 2>/dev/null || true)
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLORY_BUILD_NUMBER="$build_number" "$@" >/dev/null
cmake --build build --parallel "$(nproc)"
