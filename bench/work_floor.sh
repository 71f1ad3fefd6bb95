#!/usr/bin/env bash
# Builds ZEP with its checksums (the release build), without them and the
# floor of the checksummed copy (the bench build), then holds ZEP's cut and
# paste to that floor and to the old one (bench/work_floor.py).
# Usage: bench/work_floor.sh [DIR] [extra options of the script]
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
cmake --preset bench >/dev/null
cmake --build --preset bench --target ZEP work_floor >/dev/null
exec python3 "$here/work_floor.py" --dir "$dir" --zep "$PWD/build/release/ZEP" \
    --plain "$PWD/build/bench/ZEP" --floor "$PWD/build/bench/bench/work_floor" "$@"
