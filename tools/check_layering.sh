#!/usr/bin/env bash
# Fails, naming each file and line, when a file includes a folder its row of tools/layers.txt
# does not allow (a folder above its own), or when code outside platform/ (and its tests in
# tests/platform/) includes a POSIX or Linux header or a graphics engine's (pixman, cairo,
# FreeType), tests the host system (__linux__, _WIN32, __unix__) or includes a platform room's
# internal/ (platform/<room>/internal/): only the platform layer knows it runs on Linux, what it
# draws with and how its rooms are built. It also fails when a function named WriteXl... is
# defined outside render/xl, which holds every PCL XL writer.
# Usage: check_layering.sh [ROOT] checks the tree at ROOT (default: this repository) against
# ROOT/tools/layers.txt.
set -euo pipefail
root="${1:-$(dirname "$0")/..}"
cd "$root"

# Headers of POSIX and of Linux and glibc beyond the C and C++ standards, and of the graphics
# engines the platform layer draws with (pixman, cairo, FreeType). Other outside libraries
# (net-snmp, libjpeg, gtest, benchmark) are not among them.
posix='unistd|fcntl|pthread|dlfcn|poll|signal|termios|pwd|grp|dirent|netdb|ifaddrs|semaphore'
posix+='|spawn|sched|syslog|iconv|langinfo|glob|fnmatch|wordexp|utime|aio|mqueue|libgen|strings'
posix+='|execinfo|endian|byteswap|err|error|malloc|link|elf|features|ftw|nl_types|regex|search'
posix+='|ulimit|utmp|utmpx|wait|paths|resolv|shadow|sgtty|stropts|sysexits|tar|xlocale|alloca'
posix+='|mntent|pty|crypt|ucontext|monetary|cpio|fmtmsg|ndbm|strings'
folders='sys|linux|asm|asm-generic|bits|gnu|netinet|netinet6|arpa|net|netpacket|scsi|mtd|rdma|xen|sound|video|drm|misc'
engines='pixman|pixman-1/pixman|cairo|cairo-ft|cairo/cairo|cairo/cairo-ft|ft2build|freetype/[A-Za-z0-9_/]+'
hosts='__linux__|__linux|__gnu_linux__|linux|_WIN32|_WIN64|__unix__|__unix'
include="^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]"
patterns=(
    "${include}(${posix})\\.h[>\"]"
    "${include}(${folders})/"
    "${include}(${engines})\\.h[>\"]"
    "${include}platform/([^/\"]+/)*internal/"
    "^[[:space:]]*#[[:space:]]*(if|ifdef|ifndef|elif|elifdef|elifndef)\\b.*\\b(${hosts})\\b"
)
reasons=(
    "includes a POSIX or Linux header"
    "includes a POSIX or Linux header"
    "includes a graphics engine's header"
    "includes" # the internal/ folder it names follows
    "tests the host system"
)

all=()
files=()
while IFS= read -r -d '' file; do
    all+=("$file")
    case "$file" in
    platform/* | tests/platform/*) ;;
    *) files+=("$file") ;;
    esac
done < <(find . -path './build*' -prune -o -path ./.git -prune -o -type f \
    \( -name '*.h' -o -name '*.hh' -o -name '*.hpp' -o -name '*.hxx' -o -name '*.c' \
    -o -name '*.cc' -o -name '*.cpp' -o -name '*.cxx' -o -name '*.inc' -o -name '*.ipp' \) \
    -printf '%P\0' | sort -z)

status=0
host=0
for i in "${!patterns[@]}"; do
    # file:line:text for every hit, with file names that may hold ':' kept whole by -Z.
    while IFS= read -r -d '' file && IFS= read -r hit; do
        reason="${reasons[$i]}"
        if [[ "$reason" == includes && "$hit" =~ (platform/([^/\"]+/)*internal/) ]]; then
            reason="includes ${BASH_REMATCH[1]}"
        fi
        echo "${file}:${hit%%:*}: ${reason}: ${hit#*:}" >&2
        status=1
        host=1
    done < <(((${#files[@]})) && grep -nHZE -- "${patterns[$i]}" "${files[@]}" || true)
done
if ((host)); then
    echo "Only platform/ and tests/platform/ may use the host's headers, the graphics engines and the platform rooms' internal/." >&2
fi

# The direction table: each row's folder, block, allowed tokens and line.
table=tools/layers.txt
if [ ! -f "$table" ]; then
    echo "$table: missing" >&2
    exit 1
fi
rows=()
declare -A row_block=() row_tokens=() row_line=()
block=0
line_number=0
while IFS= read -r line || [ -n "$line" ]; do
    line_number=$((line_number + 1))
    # A blank line ends a block; a comment line does not.
    if [ -z "${line//[[:space:]]/}" ]; then
        block=$((block + 1))
        continue
    fi
    read -r -a words <<< "${line%%#*}"
    ((${#words[@]})) || continue
    folder="${words[0]%/}"
    rows+=("$folder")
    row_block[$folder]=$block
    row_tokens[$folder]="${words[*]:1}"
    row_line[$folder]=$line_number
done < "$table"

# Each row's allowed rows, as " a b c " (or " * ").
declare -A allowed=()
for folder in "${rows[@]}"; do
    set_="$folder"
    read -r -a tokens <<< "${row_tokens[$folder]}"
    for token in "${tokens[@]}"; do
        case "$token" in
        '*') set_='*' && break ;;
        below)
            for other in "${rows[@]}"; do
                [ "$other" = "$folder" ] && break
                [ "${row_block[$other]}" = "${row_block[$folder]}" ] && set_+=" $other"
            done
            ;;
        */'*')
            for other in "${rows[@]}"; do
                [[ "$other" == "${token%/\*}" || "$other" == "${token%\*}"* ]] && set_+=" $other"
            done
            ;;
        *)
            if [ -z "${row_block[$token]+x}" ]; then
                echo "$table:${row_line[$folder]}: $folder names $token, which has no row" >&2
                status=1
            fi
            set_+=" $token"
            ;;
        esac
    done
    allowed[$folder]=" $set_ "
done

# The row of a folder: the longest row folder holding it, in `found`; empty when none does.
declare -A row_of=()
row_for() {
    local dir="$1" probe
    if [ -z "${row_of[$dir]+x}" ]; then
        probe="$dir"
        while [ -n "$probe" ] && [ -z "${row_block[$probe]+x}" ]; do
            [[ "$probe" == */* ]] && probe="${probe%/*}" || probe=""
        done
        row_of[$dir]="$probe"
    fi
    found="${row_of[$dir]}"
}

# Included paths that start with a top folder of the table are checked.
declare -A tops=()
for folder in "${rows[@]}"; do
    tops[${folder%%/*}]=1
done

direction=0
while IFS= read -r -d '' file && IFS= read -r hit; do
    target="${hit#*:}"
    target="${target#*include}"
    target="${target#"${target%%[<\"]*}"}"
    target="${target:1}"
    target="${target%%[>\"]*}"
    [ -n "${tops[${target%%/*}]+x}" ] && [[ "$target" == */* ]] || continue
    dir="${file%/*}"
    [ "$dir" = "$file" ] && dir=""
    row_for "$dir"
    own="$found"
    if [ -z "$own" ]; then
        echo "${file}:${hit%%:*}: its folder has no row in $table" >&2
        status=1
        direction=1
        continue
    fi
    row_for "${target%/*}"
    if [ -z "$found" ]; then
        echo "${file}:${hit%%:*}: includes ${target}, whose folder has no row in $table" >&2
        status=1
        direction=1
    elif [ "$found" != "$own" ] && [ "${allowed[$own]}" != " * " ] &&
        [[ "${allowed[$own]}" != *" $found "* ]]; then
        echo "${file}:${hit%%:*}: ${own} may not include ${found}: ${target}" >&2
        status=1
        direction=1
    fi
done < <(((${#all[@]})) && grep -nHZE -- "${include}" "${all[@]}" || true)
if ((direction)); then
    echo "Each folder includes only what its row of $table allows: the folders below it." >&2
fi

# Every PCL XL byte is written in render/xl: a function named WriteXl... defined (a body follows
# its parameters) anywhere else fails; declarations and calls do not.
outside=()
for file in "${all[@]}"; do
    [[ "$file" == render/xl/* ]] || outside+=("$file")
done
writers="$( ((${#outside[@]})) && awk '
    FNR == 1 { text = "" }
    text == "" && /^[A-Za-z_][A-Za-z0-9_:<>,*& ]*[ *&:]WriteXl[A-Za-z0-9_]*\(/ {
        match($0, /WriteXl[A-Za-z0-9_]*\(/)
        name = substr($0, RSTART, RLENGTH - 1)
        line = FNR
        text = substr($0, RSTART + RLENGTH - 1)
        depth = 0
        at = 1
    }
    text != "" {
        if (FNR != line)
            text = text " " $0
        # After the parameter list closes, a "{" makes it a definition and a ";" a declaration.
        for (; at <= length(text); at++) {
            c = substr(text, at, 1)
            if (c == "(") depth++
            else if (c == ")") depth--
            else if (depth == 0 && (c == "{" || c == ";")) {
                if (c == "{")
                    print FILENAME ":" line ": defines " name " outside render/xl"
                text = ""
                break
            }
        }
    }
' "${outside[@]}" || true)"
if [ -n "$writers" ]; then
    echo "$writers" >&2
    echo "The PCL XL writers (WriteXl...) live in render/xl." >&2
    status=1
fi
exit "$status"
