#!/usr/bin/env bash
# Builds ZEP (the release build) and times ZEP r, making a recovery file and
# rebuilding a lost chunk, against the paste of the same set
# (bench/repair.py).
# Usage: bench/repair.sh [DIR] [extra options of the script]
#   DIR: a directory on the file system under test, for instance /dev/shm.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dir=${1:-$PWD}
shift || true
# shellcheck source=scripts/ensure-packages.sh
. "$here/../scripts/ensure-packages.sh"
ensure_packages cmake make g++ python3 coreutils time openssl libssl-dev libisal-dev
cd "$here/.."
cmake --preset release >/dev/null
cmake --build --preset release --target ZEP >/dev/null
exec python3 "$here/repair.py" --dir "$dir" --zep "$PWD/build/release/ZEP" "$@"
