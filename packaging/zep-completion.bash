# bash completion for ZEP (and its alias zep).
# First the process type; then, for a cut, any file; for a paste, the
# originals whose chunk 00 is present (named by that chunk's header); for a
# view, chunk files.

# The chunk-00 name that ZEP derives from an original's base name. ZEP
# counts bytes, so this runs in the C locale, where bash does too.
_zep_chunk_zero() {
    local LC_ALL=C
    local base=$1 prefix
    prefix=${base%%.*}
    prefix=${prefix:0:6}
    while ((${#prefix} < 6)); do
        prefix+=0
    done
    printf '%s00.ZEP' "$prefix"
}

_zep_originals() {
    local cur=$1 dir='' chunk name
    [[ $cur == */* ]] && dir=${cur%/*}/
    for chunk in "$dir"*00.ZEP; do
        [[ -f $chunk ]] || continue
        # The header's first 13 bytes hold the original's name, zero-ended.
        IFS= read -r -d '' name < <(head -c 13 -- "$chunk") || true
        [[ -n $name && $name != */* && $name != *\\* ]] || continue
        [[ $(_zep_chunk_zero "$name") == "${chunk##*/}" ]] || continue
        [[ $dir$name == "$cur"* ]] && COMPREPLY+=("$dir$name")
    done
}

_zep() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    COMPREPLY=()
    if ((COMP_CWORD == 1)); then
        mapfile -t COMPREPLY < <(compgen -W "c p v d" -- "$cur")
        return 0
    fi
    ((COMP_CWORD == 2)) || return 0
    local d
    case ${COMP_WORDS[1]} in
    c | C)
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        return 0
        ;;
    p | P)
        _zep_originals "$cur"
        ;;
    v | V)
        mapfile -t COMPREPLY < <(compgen -G "$cur*.ZEP")
        ;;
    *)
        return 0
        ;;
    esac
    # Directories, to walk into them.
    while IFS= read -r d; do
        COMPREPLY+=("$d")
    done < <(compgen -d -- "$cur")
    return 0
}

complete -o filenames -F _zep ZEP zep
