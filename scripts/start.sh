#!/usr/bin/env bash
# Installs what is missing, builds, and starts Quillory.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh" -DQUILLORY_TESTS=OFF
exec "$top/build/quillory" "$@"
