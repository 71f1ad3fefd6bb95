#!/usr/bin/env bash
# Checks what a user and a packager get from a build directory: the install
# into a prefix, the manual page, the completion, and the .deb.
# Usage: scripts/package-check.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "package check: $*" >&2; exit 1; }

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/ZEP share/man/man1/ZEP.1 share/bash-completion/completions/ZEP; do
    [ -f "$prefix/$f" ] || fail "missing $f"
done
for link in bin/zep share/man/man1/zep.1 share/bash-completion/completions/zep; do
    [ -L "$prefix/$link" ] || fail "$link is not a symbolic link"
done
"$prefix/bin/zep" d >/dev/null || fail "the alias does not run"

# The manual page is clean under both checkers and renders.
mandoc -T lint -W warning "$prefix/share/man/man1/ZEP.1" || fail "mandoc lint"
warnings=$(groff -ww -z -t -man "$prefix/share/man/man1/ZEP.1" 2>&1)
[ -z "$warnings" ] || fail "groff: $warnings"
rendered=$(MANWIDTH=80 man -l "$prefix/share/man/man1/ZEP.1" 2>&1)
grep -q "cut a file into numbered chunks" <<<"$rendered" || fail "man -l did not render"
grep -q "DELIBERATE CHANGES" <<<"$rendered" || fail "man page lacks its changes section"
! grep -q "warning" <<<"$rendered" || fail "man -l warned: $rendered"

# The installed completion against the installed program.
bash tests/packaging/completion_test.sh "$prefix/share/bash-completion/completions/zep" \
    "$prefix/bin/ZEP"

# The package: its contents, and the program run from the unpacked tree.
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/zep_*.deb)
dpkg-deb -c "$deb"
dpkg-deb -x "$deb" "$work/root"
"$work/root/usr/bin/ZEP" d | grep -q "Successful Completion of process" || fail "ZEP d from the .deb"
echo "package check passed"
