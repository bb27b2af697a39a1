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
    firebird3.0-server firebird3.0-utils
    tdsodbc unixodbc
    xvfb xauth xdotool imagemagick poppler-utils socat fonts-liberation2
    util-linux
)

log() { printf '[vuvavir] %s\n' "$*" >&2; }
die() { printf '[vuvavir] error: %s\n' "$*" >&2; exit 1; }

# Re-run the calling script as root through sudo when we are not root.
# Usage: as_root "$@"   (call it from the top of a script, with the script's arguments)
as_root() {
    [[ "$(id -u)" == 0 ]] && return 0
    if command -v sudo >/dev/null 2>&1; then
        log "not root: re-running through sudo"
        exec sudo -E -- "$(realpath "$0")" "$@"
    fi
    die "this step needs root (installing packages / starting servers) and sudo is not available"
}

# Print the packages of VUVAVIR_PACKAGES that are not installed yet.
missing_packages() {
    local p status
    for p in "${VUVAVIR_PACKAGES[@]}"; do
        status="$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)"
        [[ "$status" == "install ok installed" ]] || printf '%s\n' "$p"
    done
}

# Install whatever is missing; a fast no-op when everything is there.
ensure_packages() {
    local missing
    mapfile -t missing < <(missing_packages)
    ((${#missing[@]} == 0)) && return 0
    as_root "$@"
    log "installing missing packages: ${missing[*]}"
    # apt/dpkg/debconf are Perl programs: keep them on a locale that exists.
    export DEBIAN_FRONTEND=noninteractive
    LANG=C.UTF-8 LC_ALL=C.UTF-8 apt-get update -q
    # Without this answer the Firebird system install gets a random SYSDBA
    # password (the tests use their own private server and password anyway).
    echo "firebird3.0-server shared/firebird/sysdba_password/first_install password masterkey" |
        LANG=C.UTF-8 LC_ALL=C.UTF-8 debconf-set-selections
    LANG=C.UTF-8 LC_ALL=C.UTF-8 apt-get install -y -q "${missing[@]}"
    mapfile -t missing < <(missing_packages)
    ((${#missing[@]} == 0)) || die "packages still missing after install: ${missing[*]}"
}

# Qt takes pt_BR number/date/currency formatting from LANG alone
# (no glibc locale needed); LC_ALL would override it, so drop it.
unset LC_ALL LANGUAGE
export LANG=pt_BR.UTF-8
