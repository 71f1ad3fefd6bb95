#!/usr/bin/env bash
# Builds ZEP and runs every test: the suite with warnings as errors, the
# install and the package, the same suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer, and each fuzzer for a bounded time
# (ZEP_FUZZ_SECONDS, 60 by default).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/ensure-packages.sh
ensure_packages cmake make g++ libgtest-dev libbenchmark-dev clang libclang-rt-14-dev \
    dpkg-dev file mandoc groff-base man-db clang-format

jobs=$(nproc)
step() { printf '\n== %s\n' "$*"; }

step "formatting"
clang-format --dry-run --Werror $(git ls-files '*.cpp' '*.h' 2>/dev/null || find src tests fuzz bench -name '*.[ch]pp' -o -name '*.h')

step "build with warnings as errors"
cmake -S . -B build/check -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEP_WERROR=ON >/dev/null
cmake --build build/check -j "$jobs"
step "test suite"
(cd build/check && ctest -j "$jobs" --output-on-failure)

step "install, manual page, completion and package"
bash scripts/package-check.sh build/check

step "benchmarks build"
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DZEP_TESTS=OFF -DZEP_BENCH=ON \
    -DZEP_WERROR=ON >/dev/null
cmake --build build/bench -j "$jobs"

step "build under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=Debug -DZEP_WERROR=ON -DZEP_SANITIZE=ON >/dev/null
cmake --build build/sanitize -j "$jobs"
step "test suite under the sanitizers"
(cd build/sanitize && ASAN_OPTIONS=detect_leaks=1 ctest -j "$jobs" --output-on-failure)

if [ -d fuzz ] && [ -f fuzz/CMakeLists.txt ]; then
    step "fuzzers"
    CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEP_TESTS=OFF \
        -DZEP_FUZZ=ON -DZEP_WERROR=ON >/dev/null
    cmake --build build/fuzz -j "$jobs"
    bash fuzz/run.sh build/fuzz "${ZEP_FUZZ_SECONDS:-60}"
fi
step "all tests passed"
