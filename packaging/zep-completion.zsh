#compdef ZEP zep
# zsh completion for ZEP (and its alias zep), by the rules of the bash one:
# first the process type; then, for a cut, any file; for a paste or a test, the
# originals whose chunk 00 is present (named by that chunk's header); for a
# view, chunk files.

# Sets _zep_len to the length of the well-formed UTF-8 character at byte $2
# (from 0) of $1, or 0 where the bytes there are not one.
_zep_utf8_length() {
  emulate -L zsh
  local LC_ALL=C text=$1 c
  local -i at=$2+1 lead byte n lo=128 hi=191 i
  _zep_len=0
  (( at <= ${#text} )) || return 0
  c=${text[at]}
  lead=$(( #c ))
  if (( lead < 128 )); then
    _zep_len=1
    return 0
  fi
  if (( lead >= 0xC2 && lead <= 0xDF )); then n=2
  elif (( lead == 0xE0 )); then n=3; lo=0xA0
  elif (( lead == 0xED )); then n=3; hi=0x9F
  elif (( lead >= 0xE1 && lead <= 0xEF )); then n=3
  elif (( lead == 0xF0 )); then n=4; lo=0x90
  elif (( lead >= 0xF1 && lead <= 0xF3 )); then n=4
  elif (( lead == 0xF4 )); then n=4; hi=0x8F
  else return 0
  fi
  (( at + n - 1 <= ${#text} )) || return 0
  for (( i = 1; i < n; i++ )); do
    c=${text[at+i]}
    byte=$(( #c ))
    (( byte >= lo && byte <= hi )) || return 0
    lo=128; hi=191
  done
  _zep_len=$n
}

# Whether $2 is a chunk 00 that ZEP derives from the original's base name
# $1: six bytes before its first dot, filled with 0, stopping before a
# UTF-8 character that would not fit; or, for sets of earlier versions,
# the six bytes whatever they hold. ZEP counts bytes, so this runs in the
# C locale.
_zep_is_chunk_zero() {
  emulate -L zsh
  local LC_ALL=C stem=${1%%.*} current old
  local -i keep=6 start
  if (( ${#stem} > 6 )); then
    for (( start = 5; start >= 3; start-- )); do
      _zep_utf8_length $stem $start
      if (( start + _zep_len > 6 )); then
        keep=$start
        break
      fi
    done
  fi
  current=${stem[1,keep]}
  old=${stem[1,6]}
  while (( ${#current} < 6 )); do
    current+=0
  done
  while (( ${#old} < 6 )); do
    old+=0
  done
  [[ $2 == ${current}00.ZEP || $2 == ${old}00.ZEP ]]
}

_zep_originals() {
  emulate -L zsh
  setopt localoptions nullglob
  local dir='' chunk name
  local -a originals
  [[ $PREFIX == */* ]] && dir=${PREFIX%/*}/
  for chunk in ${dir}*00.ZEP; do
    [[ -f $chunk ]] || continue
    # The header's first 13 bytes hold the original's name, zero-ended.
    IFS= read -r -d '' name < <(head -c 13 -- $chunk) || true
    [[ -n $name && $name != */* && $name != *\\* ]] || continue
    _zep_is_chunk_zero $name ${chunk:t} || continue
    originals+=("$dir$name")
  done
  # Quoted as the command line needs them: "Ann Müller" is one word.
  compadd -f -- $originals
}

_ZEP() {
  if (( CURRENT == 2 )); then
    compadd -- c C p P t T r R v V d D --help -h --version
    return
  fi
  # The repair's COUNT: how many losses the set is to survive.
  if (( CURRENT == 4 )) && [[ $words[2] == [rR] ]]; then
    compadd -- 1 2 3 4
    return
  fi
  (( CURRENT == 3 )) || return 1
  case $words[2] in
    [cC]) _files ;;
    # Directories only, to walk into them: _files -/ falls back to every
    # file where there is no directory.
    [pPtTrR]) _zep_originals; _path_files -/ ;;
    [vV]) _files -g '*.ZEP' ;;
    *) return 1 ;;
  esac
}

_ZEP "$@"
