#!/usr/bin/env bash
# Builds ZEP with its checksums (the release build) and without them (the
# bench build), then holds the first to the larger of the second and one
# SHA-256 stream over the file (bench/digest_floor.py).
# Usage: bench/digest_floor.sh [DIR] [extra digest_floor.py options]
#   DIR: a directory on the file system under test, for instance /dev/shm.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dir=${1:-$PWD}
shift || true
# shellcheck source=scripts/ensure-packages.sh
. "$here/../scripts/ensure-packages.sh"
ensure_packages cmake make g++ python3 coreutils time openssl libssl-dev
cd "$here/.."
cmake --preset release >/dev/null
cmake --build --preset release --target ZEP >/dev/null
cmake --preset bench >/dev/null
cmake --build --preset bench --target ZEP >/dev/null
exec python3 "$here/digest_floor.py" --dir "$dir" --zep "$PWD/build/release/ZEP" \
    --plain "$PWD/build/bench/ZEP" "$@"
