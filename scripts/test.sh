#!/usr/bin/env bash
# Builds ZEP and runs every test, in stages that can be run one at a time:
#   windows   ZEP.EXE with mingw-w64, its zip, and its own tests under wine
#   quick     formatting, shellcheck, a plain build without GoogleTest, the
#             suite with warnings as errors (with the Windows tables under
#             wine where ZEP.EXE is built), clang-tidy
#   package   the install, the manual page, the completions and the .deb
#             (lintian); the Release and benchmark builds; the cut and paste
#             tables against the build without checksums
#   sanitize  the suite under AddressSanitizer and UndefinedBehaviorSanitizer
#   fuzz      each fuzzer for a bounded time (ZEP_FUZZ_SECONDS, 60 by default)
# With no argument it runs them all, in that order; bash scripts/test.sh
# quick runs the first check of a change.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/ensure-packages.sh
ensure_packages cmake make g++ libssl-dev libisal-dev libgtest-dev libbenchmark-dev clang clang-tidy libclang-rt-14-dev \
    dpkg-dev file mandoc groff-base man-db clang-format shellcheck zsh tmux lintian \
    g++-mingw-w64-x86-64-posix wine64

jobs=$(nproc)
step() { printf '\n== %s\n' "$*"; }

# One persistent wine server for the whole run: a start costs 0.5 s, a run
# then 0.05. It is started first, in place of any server that would exit
# while the tests run; the first run then makes wine's prefix, which it
# announces on stderr, before any test (or test discovery) runs a program.
# The prefix is the project's own (build/wine, as the tests' environment
# names it), so that only its server is started and stopped here, never a
# user's other wine programs or ~/.wine.
wine_started=false
start_wine() {
    "$wine_started" && return 0
    export WINEDEBUG=-all
    export WINEPREFIX="$PWD/build/wine"
    wineserver -k 2>/dev/null || true
    mkdir -p "$WINEPREFIX"
    wineserver -p
    trap 'wineserver -k 2>/dev/null || true' EXIT
    /usr/lib/wine/wine64 cmd /c exit >/dev/null 2>&1 </dev/null || true
    wine_started=true
}

stage_quick() {
    step "formatting"
    git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

    step "shellcheck"
    shellcheck -x scripts/*.sh bench/*.sh fuzz/run.sh tests/packaging/*.sh \
        packaging/zep-completion.bash .ci/run

    step "plain build on a machine without GoogleTest"
    cmake -S . -B build/plain -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >/dev/null
    cmake --build build/plain -j "$jobs"
    [ -x build/plain/ZEP ] && [ ! -d build/plain/tests ]

    step "build with warnings as errors (and the Windows tables under wine, where ZEP.EXE is built)"
    local windows=()
    if [ -x build/windows/ZEP.EXE ]; then
        start_wine
        windows=(-DZEP_WINDOWS_BINARY="$PWD/build/windows/ZEP.EXE")
    else
        windows=(-DZEP_WINDOWS_BINARY=)
    fi
    cmake --preset dev "${windows[@]}" >/dev/null
    cmake --build --preset dev -j "$jobs"

    step "clang-tidy"
    # The Windows layer is not in this build's compile commands, but in the
    # Windows build's, where clang needs mingw's C++ headers named.
    git ls-files 'src/*.cpp' ':!src/platform/windows/*' | xargs -P "$jobs" -n 2 clang-tidy -p build/check --quiet
    if [ -f build/windows/compile_commands.json ]; then
        local mingw_cxx
        mingw_cxx=$(find /usr/lib/gcc/x86_64-w64-mingw32 -maxdepth 3 -path '*-posix/include/c++' | head -n 1)
        git ls-files 'src/platform/windows/*.cpp' | xargs -P "$jobs" -n 2 clang-tidy -p build/windows --quiet \
            --extra-arg=-isystem"$mingw_cxx" --extra-arg=-isystem"$mingw_cxx/x86_64-w64-mingw32" \
            --extra-arg=-isystem"$mingw_cxx/backward"
    fi

    step "test suite"
    ctest --preset dev -j "$jobs"
}

stage_windows() {
    step "Windows build (mingw-w64), its zip, and its own tests under wine"
    start_wine
    cmake --preset windows >/dev/null
    cmake --build --preset windows -j "$jobs"
    rm -f build/windows/ZEP-*.zip
    (cd build/windows && cpack -G ZIP >/dev/null)
    zip=$(ls build/windows/ZEP-*.zip)
    contents=$(cmake -E tar tf "$zip")
    for f in ZEP.EXE README.TXT LICENSE.TXT; do
        grep -qx "$f" <<<"$contents" || { echo "the zip lacks $f" >&2; exit 1; }
    done
    # README.TXT is for Notepad: every line ends in CR LF.
    unpacked=$(mktemp -d)
    (cd "$unpacked" && cmake -E tar xf "$OLDPWD/$zip")
    if grep -qv $'\r$' "$unpacked/README.TXT"; then
        echo "the zip's README.TXT has lines without CR LF" >&2
        exit 1
    fi
    rm -rf "$unpacked"
    timeout 600 ctest --test-dir build/windows -j "$jobs" --output-on-failure
}

stage_package() {
    step "install, manual page, completion and package"
    [ -x build/check/ZEP ] || { cmake --preset dev >/dev/null && cmake --build --preset dev -j "$jobs"; }
    bash scripts/package-check.sh build/check

    step "Release build and benchmarks build"
    cmake --preset release -DZEP_WERROR=ON -DZEP_TESTS=ON >/dev/null
    cmake --build --preset release -j "$jobs"
    cmake --preset bench >/dev/null
    cmake --build --preset bench -j "$jobs"

    step "the cut and paste tables against the build without checksums"
    # The benchmarks' build makes no companion: the tables of sets without one
    # keep it from rotting.
    cmake -S . -B build/nosums -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEP_WERROR=ON -DZEP_TESTS=ON \
        -DZEP_CHECKSUMS=OFF >/dev/null
    cmake --build build/nosums -j "$jobs" --target ZEP zep_e2e_tests
    build/nosums/tests/zep_e2e_tests --gtest_brief=1 \
        --gtest_filter='Cut.*:Paste.*:Table/PasteCrafted.*:Table/CutTargets.*:Table/CutSuffixes.*:Table/CutTooMany.*:-Cut.TheTwoThousandByteExample:Cut.SourceInSubdirectoryWritesChunksHere:Paste.ChunksFromAnotherDirectoryRebuildHere'
}

stage_sanitize() {
    step "build under AddressSanitizer and UndefinedBehaviorSanitizer"
    cmake --preset sanitize >/dev/null
    cmake --build --preset sanitize -j "$jobs"
    step "test suite under the sanitizers"
    ctest --preset sanitize -j "$jobs"
}

stage_fuzz() {
    step "fuzzers"
    cmake --preset fuzz >/dev/null
    cmake --build --preset fuzz -j "$jobs"
    bash fuzz/run.sh build/fuzz "${ZEP_FUZZ_SECONDS:-60}"
}

stages=("$@")
[ ${#stages[@]} -gt 0 ] || stages=(windows quick package sanitize fuzz)
for stage in "${stages[@]}"; do
    case "$stage" in
        windows | quick | package | sanitize | fuzz) "stage_$stage" ;;
        *)
            echo "unknown stage '$stage': windows, quick, package, sanitize or fuzz" >&2
            exit 2
            ;;
    esac
done
step "passed: ${stages[*]}"
