#!/usr/bin/env bash
# The bash completion, sourced into a plain bash and asked as bash would ask.
# Usage: completion_test.sh COMPLETION_FILE ZEP_BINARY
set -u
completion=$1
zep=$2
# shellcheck source=/dev/null
source "$completion"
# A user's locale, in which bash counts characters rather than bytes.
export LC_ALL=C.UTF-8
failures=0
passes=0

complete_line() {  # complete_line WORD... : completes the last word
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _zep
    printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//'
}

expect() {  # expect NAME EXPECTED WORD...
    local name=$1 want=$2
    shift 2
    local got
    got=$(complete_line "$@")
    if [[ $got == "$want" ]]; then
        passes=$((passes + 1))
    else
        echo "FAIL $name: got '$got', want '$want'"
        failures=$((failures + 1))
    fi
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir SUB
head -c 2000 /dev/urandom > REPORT.PDF
head -c 2000 /dev/urandom > SUB/LETTERS
"$zep" c REPORT.PDF 1000 >/dev/null
(cd SUB && "$zep" c LETTERS 1000 >/dev/null)
rm REPORT.PDF SUB/LETTERS
touch NOTES.TXT
# A name that is not ASCII: its prefix is six bytes, not six characters.
head -c 500 /dev/urandom > 'Ωμέγα'
"$zep" c 'Ωμέγα' 200 >/dev/null
rm 'Ωμέγα'
# Six bytes of this name would split the ü: its chunks are Ann M000.ZEP...
head -c 500 /dev/urandom > 'Ann Müller'
"$zep" c 'Ann Müller' 200 >/dev/null
rm 'Ann Müller'
# ...while an earlier version cut them at six bytes, ü or not.
printf 'Old M\303\274ller\0\0\001\0\023\0\0\0' > $'Old M\xc3'00.ZEP

# A directory whose name has a space.
mkdir 'My Files'
head -c 500 /dev/urandom > 'My Files/NOTES.DOC'
(cd 'My Files' && "$zep" c NOTES.DOC 200 >/dev/null && rm NOTES.DOC)

# A chunk 00 whose header names something else is not offered.
printf 'OTHER.BIN\0\0\0\0\001\0\023\0\0\0' > STRAY000.ZEP

expect "type letters and options" "--help --version -h C D P R T V c d p r t v" ZEP ""
expect "upper-case letter" "P" ZEP P
expect "type letter prefix" "p" zep p
expect "paste offers originals with chunk 00" "Ann Müller My Files Old Müller REPORT.PDF SUB Ωμέγα" ZEP p ""
expect "paste of a name whose prefix stops before a character" "Ann Müller" ZEP p An
expect "paste of a set cut by bytes" "Old Müller" ZEP p O
expect "paste of a UTF-8 name" "Ωμέγα" ZEP p Ω
expect "test offers originals too" "REPORT.PDF" ZEP t RE
expect "repair offers originals too" "REPORT.PDF" ZEP R RE
expect "repair offers a count of recovery files" "1 2 3 4" ZEP r REPORT.PDF ""
expect "the count by its first digit" "2" ZEP R REPORT.PDF 2
expect "paste by prefix" "REPORT.PDF" ZEP P RE
expect "paste in a subdirectory" "SUB/LETTERS" ZEP p SUB/
expect "paste in a quoted directory with a space" "My Files/NOTES.DOC" ZEP p '"My Files/'
expect "paste in an escaped directory with a space" "My Files/NOTES.DOC" ZEP p 'My\ Files/'
expect "cut in a quoted directory with a space" "My Files/NOTES0.SUM My Files/NOTES000.ZEP My Files/NOTES001.ZEP My Files/NOTES002.ZEP" ZEP c "'My Files/NO"
expect "paste with no match" "" ZEP p NOTES
expect "view offers chunks" "REPORT00.ZEP REPORT01.ZEP REPORT02.ZEP" ZEP v REP
expect "view in a subdirectory" "SUB/LETTER00.ZEP SUB/LETTER01.ZEP SUB/LETTER02.ZEP" ZEP V SUB/
expect "cut offers any file" "NOTES.TXT" ZEP c NO
expect "no third argument for paste" "" ZEP p REPORT.PDF ""

echo "$passes passed, $failures failed"
[[ $failures -eq 0 ]]
