# shellcheck shell=bash
# Shared helpers for scripts/run and scripts/test. Source it; do not execute it.

# Repository root (the folder that holds scripts/).
export VUVAVIR_ROOT
VUVAVIR_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Debian 12 packages needed to build, run and test the terminal.
# (libqt6serialport6-dev is only a virtual name provided by qt6-serialport-dev,
#  and the SVG development files are called qt6-svg-dev in Debian 12.)
VUVAVIR_PACKAGES=(
    build-essential cmake pkg-config
    qt6-base-dev qt6-base-dev-tools
    libqt6sql6-mysql libqt6sql6-sqlite libqt6sql6-ibase libqt6sql6-odbc
    qt6-serialport-dev qt6-svg-dev qt6-translations-l10n
    libsqlite3-dev
    mariadb-server mariadb-client
    galera-4 rsync        # the test Galera cluster and its node copies
    firebird3.0-server firebird3.0-utils
    tdsodbc unixodbc
    xvfb xauth xdotool imagemagick poppler-utils socat fonts-liberation2
    fonts-dejavu-core     # the station's fonts, as the package gives them
    util-linux
    time                  # /usr/bin/time, for bench/bench_inicio.sh
    netcat-openbsd xxd    # the printer checks of docs/impressoras.md
    python3               # tools/impressora_termica.py
    lintian               # the package check of scripts/test
    lld                   # links the tests in less time
)

log() { printf '[vuvavir] %s\n' "$*" >&2; }
die() { printf '[vuvavir] error: %s\n' "$*" >&2; exit 1; }

# Run one command as root: directly when we are root, else through sudo.
# Only installing packages needs this; everything else runs as the caller.
run_as_root() {
    if [[ "$(id -u)" == 0 ]]; then
        "$@"
    elif command -v sudo >/dev/null 2>&1; then
        sudo -- "$@"
    else
        die "installing packages needs root, and sudo is not installed: run this once as root"
    fi
}

# Print the packages of VUVAVIR_PACKAGES that are not installed yet, with one
# dpkg-query for them all. Only the state counts: a package on hold, or one
# marked for removal that is still there, is installed.
missing_packages() {
    local -A installed=()
    local name ok state p
    while read -r name _ ok state; do
        if [[ "$ok" == ok && "$state" == installed ]]; then
            installed["$name"]=1
        fi
    done < <(dpkg-query -W -f='${Package} ${Status}\n' "${VUVAVIR_PACKAGES[@]}" 2>/dev/null || true)
    for p in "${VUVAVIR_PACKAGES[@]}"; do
        [[ -n "${installed[$p]:-}" ]] || printf '%s\n' "$p"
    done
}

# Install whatever is missing (through sudo when we are not root);
# a fast no-op, with no sudo at all, when everything is there.
ensure_packages() {
    local missing
    mapfile -t missing < <(missing_packages)
    ((${#missing[@]} == 0)) && return 0
    log "installing missing packages: ${missing[*]}"
    # apt/dpkg/debconf are Perl programs: keep them on a locale that exists.
    # env passes the variables through sudo, which would drop them.
    local -a apt_env=(env DEBIAN_FRONTEND=noninteractive LANG=C.UTF-8 LC_ALL=C.UTF-8)
    run_as_root "${apt_env[@]}" apt-get update -q
    # Without this answer the Firebird system install gets a random SYSDBA
    # password (the tests use their own private server and password anyway).
    echo "firebird3.0-server shared/firebird/sysdba_password/first_install password masterkey" |
        run_as_root "${apt_env[@]}" debconf-set-selections
    run_as_root "${apt_env[@]}" apt-get install -y -q "${missing[@]}"
    mapfile -t missing < <(missing_packages)
    ((${#missing[@]} == 0)) || die "packages still missing after install: ${missing[*]}"
}

# Started as root through sudo (sudo scripts/..., or a shell from sudo -i/-s)
# inside the caller's own checkout: go on as the caller, so that the build,
# the demo databases and the test servers belong to them and not to root.
# Call it after ensure_packages, the one step that needs root.
# Usage: continue_as_caller "$@"
continue_as_caller() {
    [[ "$(id -u)" == 0 && -n "${SUDO_UID:-}" && "${SUDO_UID}" != 0 ]] || return 0
    [[ "$(stat -c %u "$VUVAVIR_ROOT")" == "$SUDO_UID" ]] || return 0
    local entry name home
    entry="$(getent passwd "$SUDO_UID")" || return 0
    IFS=: read -r name _ _ _ _ home _ <<<"$entry"
    log "started through sudo: going on as $name (only installing packages needs root)"
    exec setpriv --reuid="$SUDO_UID" --regid="${SUDO_GID:-$SUDO_UID}" --init-groups \
        env -u SUDO_UID -u SUDO_GID -u SUDO_USER -u SUDO_COMMAND \
        HOME="$home" USER="$name" LOGNAME="$name" "$(realpath "$0")" "$@"
}

# Run one command as the user who called sudo (the checkout's owner), so
# that what it builds stays theirs; as ourselves when not started by sudo.
as_caller() {
    if [[ "$(id -u)" == 0 && -n "${SUDO_UID:-}" && "${SUDO_UID}" != 0 ]]; then
        local home
        home="$(getent passwd "$SUDO_UID" | cut -d: -f6)"
        setpriv --reuid="$SUDO_UID" --regid="${SUDO_GID:-$SUDO_UID}" --init-groups env HOME="${home:-/}" "$@"
    else
        "$@"
    fi
}

# Stop with a clear message when a build folder is there but not ours to
# write (left behind by an earlier run as root, say).
# Usage: check_build_dir DIR [UID]   (default: our own user)
check_build_dir() {
    local dir="$1" uid="${2:-$(id -u)}" bad
    [[ -e "$dir" && "$uid" != 0 ]] || return 0
    bad="$(find "$dir" ! -user "$uid" -print -quit 2>/dev/null)"
    [[ -z "$bad" ]] && return 0
    die "$bad belongs to $(stat -c %U "$bad"), not to $(id -un "$uid") (left by an earlier run as root?); remove it: sudo rm -rf '$dir'"
}

# Qt takes pt_BR number/date/currency formatting from LANG alone
# (no glibc locale needed); LC_ALL would override it, so drop it.
unset LC_ALL LANGUAGE
export LANG=pt_BR.UTF-8
