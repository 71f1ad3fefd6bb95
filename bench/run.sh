#!/usr/bin/env bash
# Builds ZEP and the floor program, then runs the benchmark.
# Usage: bench/run.sh [DIR] [extra bench.py options]
#   DIR: a directory on the filesystem under test (default: the working
#   directory), for instance /dev/shm for tmpfs.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dir=${1:-$PWD}
shift || true
. "$here/../scripts/ensure-packages.sh"
ensure_packages cmake make g++ gcc python3 gnuplot-nox coreutils time
cmake -S "$here/.." -B "$here/../build/release" -DCMAKE_BUILD_TYPE=Release -DZEP_TESTS=OFF >/dev/null
cmake --build "$here/../build/release" -j "$(nproc)" >/dev/null
gcc -O2 -o "$here/../build/release/floor" "$here/floor.c"
exec python3 "$here/bench.py" --dir "$dir" --zep "$here/../build/release/ZEP" \
    --floor "$here/../build/release/floor" "$@"
