#compdef ZEP zep
# zsh completion for ZEP (and its alias zep), by the rules of the bash one:
# first the process type; then, for a cut, any file; for a paste, the
# originals whose chunk 00 is present (named by that chunk's header); for a
# view, chunk files.

# The chunk-00 name that ZEP derives from an original's base name. ZEP
# counts bytes, so this runs in the C locale, where zsh does too.
_zep_chunk_zero() {
  emulate -L zsh
  local LC_ALL=C
  local prefix=${1%%.*}
  prefix=${prefix[1,6]}
  while (( ${#prefix} < 6 )); do
    prefix+=0
  done
  print -r -- "${prefix}00.ZEP"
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
    [[ $(_zep_chunk_zero $name) == ${chunk:t} ]] || continue
    originals+=("$dir$name")
  done
  compadd -Q -f -- $originals
}

_ZEP() {
  if (( CURRENT == 2 )); then
    compadd -- c p v d
    return
  fi
  (( CURRENT == 3 )) || return 1
  case $words[2] in
    [cC]) _files ;;
    [pP]) _zep_originals; _files -/ ;;
    [vV]) _files -g '*.ZEP' ;;
    *) return 1 ;;
  esac
}

_ZEP "$@"
