#!/usr/bin/env bash
# Builds ZEP once per request size, each
# forced for every file system, and sweeps them on the file system of DIR:
# 1 GiB in 10 chunks, cut against split and paste against cat.
# Usage: bench/sweep.sh [DIR] [extra sweep.py options]
#   for instance: bench/sweep.sh /dev/shm; bench/sweep.sh . --runs 12
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dir=${1:-$PWD}
shift || true
# shellcheck source=scripts/ensure-packages.sh
. "$here/../scripts/ensure-packages.sh"
ensure_packages cmake make g++ libisal-dev python3 coreutils time
cd "$here/.."
builds=()
for variant in 64K:65536 128K:131072 256K:262144 512K:524288 1M:1048576 2M:2097152; do
    IFS=: read -r label bytes <<<"$variant"
    out=build/sweep/$label
    # The copy alone: checksums would hide what the request size changes.
    cmake -S . -B "$out" -DCMAKE_BUILD_TYPE=Release -DZEP_TESTS=OFF -DZEP_CHECKSUMS=OFF \
        -DZEP_FORCED_REQUEST="$bytes" >/dev/null
    cmake --build "$out" --target ZEP -j "$(nproc)" >/dev/null
    builds+=("$label=$PWD/$out/ZEP")
done
exec python3 "$here/sweep.py" --dir "$dir" "$@" "${builds[@]}"
