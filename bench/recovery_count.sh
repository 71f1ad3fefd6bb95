#!/usr/bin/env bash
# Builds ZEP (the release build) and times ZEP r FILE COUNT, making COUNT
# recovery files and rebuilding COUNT lost chunks, against par2 configured
# to survive as many (bench/recovery_count.py).
# Usage: bench/recovery_count.sh [DIR] [extra options of the script]
#   DIR: a directory on the file system under test, for instance /dev/shm.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dir=${1:-$PWD}
shift || true
# shellcheck source=scripts/ensure-packages.sh
. "$here/../scripts/ensure-packages.sh"
ensure_packages cmake make g++ python3 coreutils time openssl libssl-dev libisal-dev par2
cd "$here/.."
cmake --preset release >/dev/null
cmake --build --preset release --target ZEP >/dev/null
exec python3 "$here/recovery_count.py" --dir "$dir" --zep "$PWD/build/release/ZEP" "$@"
