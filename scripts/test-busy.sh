#!/usr/bin/env bash
# Runs the whole suite from ./build beside one spinning process per core, as a loaded machine
# runs it; every argument goes on to ctest (-L label, -R name, --repeat until-fail:3...).
# The spinners and the run end with the script however it ends, and each spinner also stops by
# itself once the script is gone, should it be killed outright.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cores=$(nproc)
spinners=()
tests=
stop() {
    [[ -n $tests ]] && kill "$tests" 2>/dev/null || true
    ((${#spinners[@]})) || return 0
    kill "${spinners[@]}" 2>/dev/null || true
    wait "${spinners[@]}" 2>/dev/null || true
    spinners=()
}
trap stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP
script=$$
for _ in $(seq "$cores"); do
    ( while kill -0 "$script" 2>/dev/null; do for ((i = 0; i < 200000; ++i)); do :; done; done ) &
    spinners+=($!)
done
cd "$top/build"
# Waited for rather than run in the foreground, so that a signal to the script acts at once.
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$cores" "$@" &
tests=$!
status=0
wait "$tests" || status=$?
tests=
exit "$status"
