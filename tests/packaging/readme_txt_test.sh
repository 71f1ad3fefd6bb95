#!/usr/bin/env bash
# The zip's README.TXT, a summary, against the docs it summarises: the facts
# they share must agree.
# Usage: readme_txt_test.sh README.md docs/usage.md docs/windows.md README-windows.txt
set -u
readme=$1
usage=$2
windows_doc=$3
windows=$4
failures=0
passes=0

check() {  # check NAME COMMAND...
    local name=$1
    shift
    if "$@"; then
        passes=$((passes + 1))
    else
        echo "FAIL $name"
        failures=$((failures + 1))
    fi
}

# The suffix table: each row of the usage's, as "K, KiB  1,024" here.
# shellcheck disable=SC2016  # the backquotes are Markdown's, not the shell's
suffix_row='^ *\| `[KMG](i?B)?`'
rows=0
while IFS='|' read -r _ suffixes factor _; do
    suffixes=$(tr -d '` ' <<<"$suffixes" | sed 's/,/, /g')
    factor=$(tr -d ' ' <<<"$factor")
    rows=$((rows + 1))
    check "suffix $suffixes is $factor" grep -Eq "^ *$suffixes +$factor\$" "$windows"
done < <(grep -E "$suffix_row" "$usage")
check "docs/usage.md has nine suffixes in six rows" test "$rows" -eq 6

# The names Windows keeps for itself, in both.
for name in CON PRN AUX NUL COM0 COM9 LPT0 LPT9 'CONIN\$' 'CONOUT\$' '<' '>' '"' '|' '?' '\*' ':'; do
    check "docs/windows.md refuses $name" grep -q -- "$name" "$windows_doc"
    check "README.TXT refuses $name" grep -q -- "$name" <(sed -n '/^Names that Windows/,/^Licence/p' "$windows")
done

# The command letters, each with its arguments.
for command in 'c FILE SIZE' 'p FILE' 't FILE' 'r FILE' 'v CHUNK' 'd'; do
    check "README.md has ZEP $command" grep -Fq "| \`ZEP $command\` |" "$readme"
    check "README.TXT has ZEP.EXE $command" grep -Eq "^ +ZEP.EXE $command( |\$)" "$windows"
done

echo "$passes passed, $failures failed"
[[ $failures -eq 0 ]]
