# bash completion for ZEP (and its alias zep).
# First the process type; then, for a cut, any file; for a paste or a test,
# the originals whose chunk 00 is present (named by that chunk's header); for a
# view, chunk files.

# Sets _zep_len to the length of the well-formed UTF-8 character at byte $2
# of $1, or 0 where the bytes there are not one.
_zep_utf8_length() {
    local LC_ALL=C text=$1 at=$2 lead byte n lo=128 hi=191 i
    _zep_len=0
    ((at < ${#text})) || return 0
    printf -v lead '%d' "'${text:at:1}"
    if ((lead < 128)); then
        _zep_len=1
        return 0
    fi
    if ((lead >= 0xC2 && lead <= 0xDF)); then n=2
    elif ((lead == 0xE0)); then n=3 lo=0xA0
    elif ((lead == 0xED)); then n=3 hi=0x9F
    elif ((lead >= 0xE1 && lead <= 0xEF)); then n=3
    elif ((lead == 0xF0)); then n=4 lo=0x90
    elif ((lead >= 0xF1 && lead <= 0xF3)); then n=4
    elif ((lead == 0xF4)); then n=4 hi=0x8F
    else return 0
    fi
    ((at + n <= ${#text})) || return 0
    for ((i = 1; i < n; i++)); do
        printf -v byte '%d' "'${text:at+i:1}"
        ((byte >= lo && byte <= hi)) || return 0
        lo=128 hi=191
    done
    _zep_len=$n
}

# Whether $2 is a chunk 00 that ZEP derives from the original's base name
# $1: six bytes before its first dot, filled with 0, stopping before a
# UTF-8 character that would not fit; or, for sets of earlier versions,
# the six bytes whatever they hold. ZEP counts bytes, so this runs in the
# C locale, where bash does too.
_zep_is_chunk_zero() {
    local LC_ALL=C stem=${1%%.*} keep=6 start current old
    if ((${#stem} > 6)); then
        for ((start = 5; start >= 3; start--)); do
            _zep_utf8_length "$stem" "$start"
            if ((start + _zep_len > 6)); then
                keep=$start
                break
            fi
        done
    fi
    current=${stem:0:keep}
    old=${stem:0:6}
    while ((${#current} < 6)); do
        current+=0
    done
    while ((${#old} < 6)); do
        old+=0
    done
    [[ $2 == "${current}00.ZEP" || $2 == "${old}00.ZEP" ]]
}

_zep_originals() {
    local cur=$1 dir='' chunk name
    [[ $cur == */* ]] && dir=${cur%/*}/
    for chunk in "$dir"*00.ZEP; do
        [[ -f $chunk ]] || continue
        # The header's first 13 bytes hold the original's name, zero-ended.
        IFS= read -r -d '' name < <(head -c 13 -- "$chunk") || true
        [[ -n $name && $name != */* && $name != *\\* ]] || continue
        _zep_is_chunk_zero "$name" "${chunk##*/}" || continue
        [[ $dir$name == "$cur"* ]] && COMPREPLY+=("$dir$name")
    done
}

# The word as the shell will see it: without an opening quote, and with
# backslash escapes taken out ("My Files/ and My\ Files/ are My Files/).
_zep_dequote() {
    local word=$1 plain=''
    case $word in
    \"* | \'*) printf '%s' "${word:1}"; return ;;
    esac
    while [[ $word == *\\* ]]; do
        plain+=${word%%\\*}
        word=${word#*\\}
        plain+=${word:0:1}
        word=${word:1}
    done
    printf '%s' "$plain$word"
}

_zep() {
    local cur
    cur=$(_zep_dequote "${COMP_WORDS[COMP_CWORD]}")
    COMPREPLY=()
    if ((COMP_CWORD == 1)); then
        mapfile -t COMPREPLY < <(compgen -W "c C p P t T r R v V d D --help -h --version" -- "$cur")
        return 0
    fi
    # The repair's COUNT: how many losses the set is to survive.
    if ((COMP_CWORD == 3)) && [[ ${COMP_WORDS[1]} == [rR] ]]; then
        mapfile -t COMPREPLY < <(compgen -W "1 2 3 4" -- "$cur")
        return 0
    fi
    ((COMP_CWORD == 2)) || return 0
    local d
    case ${COMP_WORDS[1]} in
    c | C)
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        return 0
        ;;
    p | P | t | T | r | R)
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
