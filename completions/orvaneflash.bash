# bash completion for orvaneflash                                   -*- shell-script -*-
# Options, port devices after --port and port=, front ends after --ui=, COM numbers after c=,
# folders after --dir.

_orvaneflash_devices() {
    local dev
    for dev in /dev/serial/by-id/* /dev/ttyUSB* /dev/ttyACM* /dev/ttyS*; do
        [[ -e $dev ]] && printf '%s\n' "$dev"
    done
}

_orvaneflash() {
    # The word being completed, up to the cursor, with '=' kept inside it.
    local line=${COMP_LINE:0:COMP_POINT}
    local cur=${line##*[[:space:]]}
    local prev=
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    [[ $prev == = && COMP_CWORD -gt 1 ]] && prev=${COMP_WORDS[COMP_CWORD - 2]}=

    local options=$'--help\n-h\n--version\n-V\n--list-ports\n--port\n--port=\n--ui=\n--dir=\n--events=\nport=\nc=\nstdout\nnoninteractive\nsingleinstance'
    local prefix= candidates=
    case $cur in
        --port=* | port=* | -port=* | /port=*)
            prefix=${cur%%=*}=
            candidates=$(_orvaneflash_devices)
            ;;
        --ui=*)
            prefix=--ui=
            candidates=$'window\nterminal\nnone'
            ;;
        --dir=*)
            prefix=--dir=
            candidates=$(compgen -d -- "${cur#--dir=}")
            ;;
        --events=*)
            prefix=--events=
            candidates=$(compgen -f -- "${cur#--events=}")
            ;;
        c=* | -c=* | /c=*)
            prefix=${cur%%=*}=
            candidates=$(seq 1 10)
            ;;
        *)
            if [[ $prev == --port ]]; then
                candidates=$(_orvaneflash_devices)
            elif [[ $prev == --dir ]]; then
                candidates=$(compgen -d -- "$cur")
            else
                candidates=$options
            fi
            ;;
    esac

    local word=${cur#"$prefix"}
    local IFS=$'\n'
    COMPREPLY=($(compgen -W "$candidates" -- "$word"))
    # bash replaces only the text after the last '=': give it that part.
    if [[ -z $prefix && $word == *=* ]]; then
        COMPREPLY=("${COMPREPLY[@]#*=}")
    fi
    # Words that end in '=' take their value right after it.
    [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *= ]] && compopt -o nospace 2>/dev/null
    return 0
}

complete -F _orvaneflash orvaneflash
