#!/usr/bin/env bash
# Fails, naming each file and line, when code outside platform/ (and its tests in tests/platform/)
# includes a POSIX or Linux header or a graphics engine's (pixman, cairo, FreeType), tests
# __linux__, or includes platform/internal/: only the platform layer knows it runs on Linux and
# what it draws with.
set -euo pipefail
cd "$(dirname "$0")/.."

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
include="^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]"
patterns=(
    "${include}(${posix})\\.h[>\"]"
    "${include}(${folders})/"
    "${include}(${engines})\\.h[>\"]"
    "${include}platform/internal/"
    "^[[:space:]]*#[[:space:]]*(if|ifdef|ifndef|elif|elifdef|elifndef)\\b.*\\b(__linux__|__linux|__gnu_linux__|linux)\\b"
)
reasons=(
    "includes a POSIX or Linux header"
    "includes a POSIX or Linux header"
    "includes a graphics engine's header"
    "includes platform/internal/"
    "tests __linux__"
)

files=()
while IFS= read -r -d '' file; do
    case "$file" in
    platform/* | tests/platform/*) ;;
    *) files+=("$file") ;;
    esac
done < <(find . -path ./build -prune -o -path ./.git -prune -o -type f \
    \( -name '*.h' -o -name '*.hh' -o -name '*.hpp' -o -name '*.hxx' -o -name '*.c' \
    -o -name '*.cc' -o -name '*.cpp' -o -name '*.cxx' -o -name '*.inc' -o -name '*.ipp' \) \
    -printf '%P\0' | sort -z)

status=0
for i in "${!patterns[@]}"; do
    # file:line:text for every hit, with file names that may hold ':' kept whole by -Z.
    while IFS= read -r -d '' file && IFS= read -r hit; do
        echo "${file}:${hit%%:*}: ${reasons[$i]}: ${hit#*:}" >&2
        status=1
    done < <(((${#files[@]})) && grep -nHZE -- "${patterns[$i]}" "${files[@]}" || true)
done

if ((status)); then
    echo "Only platform/ and tests/platform/ may use the host's headers, the graphics engines and platform/internal/." >&2
fi
exit "$status"
