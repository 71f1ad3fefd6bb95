#!/usr/bin/env bash
# Builds ZEP with its checksums (the release build) and without them (the
# bench build), then times both against split followed by sha256sum and
# cat followed by sha256sum -c (bench/checksums.py); or, with --floor first,
# holds the first to the larger of the second and one SHA-256 stream over
# the file (bench/digest_floor.py).
# Usage: bench/checksums.sh [--floor] [DIR] [extra options of the script]
#   DIR: a directory on the file system under test, for instance /dev/shm.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
script=checksums.py
if [ "${1:-}" = --floor ]; then
    script=digest_floor.py
    shift
fi
dir=${1:-$PWD}
shift || true
# shellcheck source=scripts/ensure-packages.sh
. "$here/../scripts/ensure-packages.sh"
ensure_packages cmake make g++ python3 coreutils time openssl libssl-dev libisal-dev
cd "$here/.."
cmake --preset release >/dev/null
cmake --build --preset release --target ZEP >/dev/null
cmake --preset bench >/dev/null
cmake --build --preset bench --target ZEP >/dev/null
exec python3 "$here/$script" --dir "$dir" --zep "$PWD/build/release/ZEP" \
    --plain "$PWD/build/bench/ZEP" "$@"
