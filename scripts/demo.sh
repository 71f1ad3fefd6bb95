#!/usr/bin/env bash
# Builds ZEP and runs its main job on a sample file: a cut, a view of one
# chunk, a test of the set and a paste, then checks that the rebuilt file is
# the original, and that sha256sum accepts the set's checksums.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/ensure-packages.sh
ensure_packages cmake make g++ libssl-dev libisal-dev

cmake --preset release -DZEP_TESTS=OFF >/dev/null
cmake --build --preset release -j "$(nproc)" >/dev/null
zep=$PWD/build/release/ZEP

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
head -c 250000 /dev/urandom > SAMPLE.BIN
cp SAMPLE.BIN original.bin

echo '$ ZEP c SAMPLE.BIN 100000'
"$zep" c SAMPLE.BIN 100000
printf '\n\n$ ZEP v SAMPLE01.ZEP\n'
"$zep" v SAMPLE01.ZEP
printf '\n\n$ ZEP t SAMPLE.BIN\n'
"$zep" t SAMPLE.BIN
rm SAMPLE.BIN
printf '\n\n$ ZEP p SAMPLE.BIN\n'
"$zep" p SAMPLE.BIN
printf '\n\n$ cmp SAMPLE.BIN original.bin\n'
cmp SAMPLE.BIN original.bin && echo "identical"
printf '\n$ sha256sum -c SAMPLE.SUM\n'
sha256sum -c SAMPLE.SUM
cat <<EOT

ZEP is built at $zep
Try it on a file of your own. The chunks go into the current directory,
wherever the file is, so the test and the paste name it without its directory:
    $zep c path/to/YOURFILE 1000000   # chunks of at most 1,000,000 bytes, here
    $zep t YOURFILE                   # test the set here: every chunk there, whole and unchanged
    $zep p YOURFILE                   # paste it back here (it asks before replacing)
EOT
