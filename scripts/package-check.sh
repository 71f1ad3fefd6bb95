#!/usr/bin/env bash
# Checks what a user and a packager get from a build directory: the install
# into a prefix, the manual page, both completions, and the .deb, which must
# be clean under lintian.
# Usage: scripts/package-check.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "package check: $*" >&2; exit 1; }

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/ZEP share/man/man1/ZEP.1.gz share/bash-completion/completions/ZEP \
    share/zsh/site-functions/_ZEP share/doc/zep/copyright share/doc/zep/changelog.gz; do
    [ -f "$prefix/$f" ] || fail "missing $f"
done
for link in bin/zep share/man/man1/zep.1.gz share/bash-completion/completions/zep; do
    [ -L "$prefix/$link" ] || fail "$link is not a symbolic link"
done
"$prefix/bin/zep" d >/dev/null || fail "the alias does not run"

# The manual page is clean under both checkers and renders.
page=$work/ZEP.1
gzip -dc "$prefix/share/man/man1/ZEP.1.gz" > "$page"
mandoc -T lint -W warning "$page" || fail "mandoc lint"
warnings=$(groff -ww -z -t -man "$page" 2>&1)
[ -z "$warnings" ] || fail "groff: $warnings"
rendered=$(MANWIDTH=80 man -l "$prefix/share/man/man1/ZEP.1.gz" 2>&1)
grep -q "cut a file into numbered chunks" <<<"$rendered" || fail "man -l did not render"
grep -q "DELIBERATE CHANGES" <<<"$rendered" || fail "man page lacks its changes section"
grep -q "MIT" <<<"$rendered" || fail "man page does not name the licence"
! grep -q "warning" <<<"$rendered" || fail "man -l warned: $rendered"

# The installed completions against the installed program.
bash tests/packaging/completion_test.sh "$prefix/share/bash-completion/completions/zep" \
    "$prefix/bin/ZEP"
zsh tests/packaging/zsh_completion_test.zsh "$prefix/share/zsh/site-functions/_ZEP" \
    "$prefix/bin/ZEP"

# The package: its contents, lintian, and the program run from the unpacked tree.
rm -f "$build"/zep_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/zep_*.deb)
dpkg-deb -c "$deb"
dpkg-deb -c "$deb" | grep -q "usr/share/zsh/vendor-completions/_ZEP" ||
    fail "the package lacks the zsh completion in vendor-completions"
lintian --fail-on error,warning,info --info "$deb" || fail "lintian"
dpkg-deb -x "$deb" "$work/root"
"$work/root/usr/bin/ZEP" d | grep -q "Successful Completion of process" || fail "ZEP d from the .deb"
echo "package check passed"
