#!/usr/bin/env bash
# Builds ZEP and the floor program, then runs the benchmark.
# Usage: bench/run.sh [DIR] [extra bench.py options]
#   DIR: a directory on the filesystem under test (default: the working
#   directory), for instance /dev/shm for tmpfs.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dir=${1:-$PWD}
shift || true
# shellcheck source=scripts/ensure-packages.sh
. "$here/../scripts/ensure-packages.sh"
ensure_packages cmake make g++ libisal-dev gcc python3 gnuplot-nox coreutils time
cd "$here/.."
# ZEP as it is installed, with its checksums; the floor from the bench build.
cmake --preset release >/dev/null
cmake --build --preset release --target ZEP >/dev/null
cmake --preset bench >/dev/null
cmake --build --preset bench >/dev/null
exec python3 "$here/bench.py" --dir "$dir" --zep "$PWD/build/release/ZEP" \
    --floor "$PWD/build/bench/bench/floor" "$@"
