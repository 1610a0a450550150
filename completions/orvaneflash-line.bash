# bash completion for orvaneflash-line                              -*- shell-script -*-
# Options; serial ports (by-path names first) as PORTs; folders after --out, files after
# --journal, --program, --manifest and --scans, folders after --from and --recipe-cache, CSV
# or JSON after --export, window or terminal after --ui; nothing after --database,
# --setup-database, --scan-keep, a recipe's name or --note (the user's to type).

_orvaneflash_line_ports() {
    local dev
    for dev in /dev/serial/by-path/* /dev/serial/by-id/* /dev/ttyUSB* /dev/ttyACM* /dev/ttyS*; do
        [[ -e $dev ]] && printf '%s\n' "$dev"
    done
}

_orvaneflash_line() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    local IFS=$'\n'
    case $prev in
        -o | --out)
            COMPREPLY=($(compgen -d -- "$cur"))
            return 0
            ;;
        --journal | --program | --manifest | --scans)
            COMPREPLY=($(compgen -f -- "$cur"))
            return 0
            ;;
        --from | --recipe-cache)
            COMPREPLY=($(compgen -d -- "$cur"))
            return 0
            ;;
        --recipe | --publish-recipe | --show-recipe | --retire-recipe | --note)
            return 0
            ;;
        --export)
            COMPREPLY=($(compgen -W $'CSV\nJSON' -- "$cur"))
            return 0
            ;;
        --ui)
            COMPREPLY=($(compgen -W $'window\nterminal' -- "$cur"))
            return 0
            ;;
        -j | --jobs | -r | --retry | --station | --match | --database | --setup-database | --scan-keep)
            return 0
            ;;
    esac
    if [[ $cur == -* ]]; then
        local options=$'--jobs\n-j\n--retry\n-r\n--out\n-o\n--journal\n--station\n--database\n--setup-database\n--check-database\n--json\n--force\n--strict\n--manifest\n--program\n--export\n--ui=\n--watch\n--match\n--now\n--scans\n--require-scan\n--scan-keep\n--recipe\n--recipe-cache\n--publish-recipe\n--from\n--note\n--list-recipes\n--show-recipe\n--retire-recipe\n--help\n-h\n--version\n-V'
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
    else
        COMPREPLY=($(compgen -W "$(_orvaneflash_line_ports)" -- "$cur"))
    fi
    return 0
}

complete -F _orvaneflash_line orvaneflash-line
