#!/usr/bin/env zsh
# The zsh completion, loaded into a plain zsh with its completion builtins
# replaced by recorders, and asked as the completion system would ask.
# Usage: zsh_completion_test.zsh COMPLETION_FILE ZEP_BINARY
emulate -R zsh
completion=$1
zep=$2
typeset -a offered
# A name offered with -Q goes onto the command line unquoted, so that a
# name with a space becomes two words: recorded as such.
compadd() {
  while [[ $# -gt 0 && $1 != -- ]]; do
    [[ $1 == -Q ]] && offered+=("<unquoted>")
    shift
  done
  shift
  offered+=("$@")
}
_files() { offered+=("<files $*>"); }
_path_files() { offered+=("<paths $*>"); }
source $completion

integer passes=0 failures=0
expect() {  # expect NAME EXPECTED WORD... : completes the last word
  local name=$1 want=$2
  shift 2
  words=("$@")
  CURRENT=${#words}
  PREFIX=${words[-1]}
  offered=()
  _ZEP
  local got=${(j: :)${(o)offered}}
  if [[ $got == $want ]]; then
    (( passes++ ))
  else
    print -r -- "FAIL $name: got '$got', want '$want'"
    (( failures++ ))
  fi
}

work=$(mktemp -d)
trap 'rm -rf $work' EXIT
cd $work || exit 1
mkdir SUB
head -c 2000 /dev/urandom > REPORT.PDF
head -c 2000 /dev/urandom > SUB/LETTERS
head -c 500 /dev/urandom > 'Ωμέγα'
$zep c REPORT.PDF 1000 >/dev/null
$zep c 'Ωμέγα' 200 >/dev/null
(cd SUB && $zep c LETTERS 1000 >/dev/null)
rm REPORT.PDF SUB/LETTERS 'Ωμέγα'
# Six bytes of this name would split the ü: its chunks are Ann M000.ZEP...
head -c 500 /dev/urandom > 'Ann Müller'
$zep c 'Ann Müller' 200 >/dev/null
rm 'Ann Müller'
# ...while an earlier version cut them at six bytes, ü or not.
printf 'Old M\303\274ller\0\0\001\0\023\0\0\0' > $'Old M\xc3'00.ZEP
# A chunk 00 whose header names something else is not offered.
printf 'OTHER.BIN\0\0\0\0\001\0\023\0\0\0' > STRAY000.ZEP
# A user's locale, in which zsh counts characters rather than bytes.
export LC_ALL=C.UTF-8

expect "type letters and options" "--help --version -h C D P R T V c d p r t v" ZEP ""
expect "paste offers originals with chunk 00" "<paths -/> Ann Müller Old Müller REPORT.PDF Ωμέγα" ZEP p ""
expect "paste in a subdirectory" "<paths -/> SUB/LETTERS" zep P SUB/
expect "test offers originals too" "<paths -/> Ann Müller Old Müller REPORT.PDF Ωμέγα" ZEP T ""
expect "repair offers originals too" "<paths -/> Ann Müller Old Müller REPORT.PDF Ωμέγα" ZEP r ""
expect "view offers chunk files" "<files -g *.ZEP>" ZEP v REP
expect "cut offers any file" "<files >" ZEP c NO
expect "no third argument" "" ZEP p REPORT.PDF ""
expect "repair offers a count of recovery files" "1 2 3 4" ZEP r REPORT.PDF ""

print -r -- "$passes passed, $failures failed"
(( failures == 0 ))
