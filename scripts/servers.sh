# shellcheck shell=bash
# Throw-away MariaDB and Firebird 3 servers, and a three-node MariaDB Galera
# cluster, for the tests. Source it (after lib.sh).
#
#   servers_start   creates a temp folder, starts the servers on free loopback
#                   ports and exports VUVAVIR_TEST_* for the tests
#   servers_stop    stops what servers_start started (by pid) and removes the folder
#
# All listen on 127.0.0.1 only. Nothing is left behind after servers_stop.
# VUVAVIR_NO_GALERA=1 leaves the cluster out (its tests then skip). Tests
# stop and start the cluster's nodes with scripts/galera_no.
# VUVAVIR_GALERA_OPCOES adds to every node's wsrep_provider_options (e.g.
# "evs.suspect_timeout=PT2S;evs.inactive_timeout=PT4S;evs.keepalive_period=PT0.5S"
# for bench_misto --matar-no).
# Run as an ordinary user, the servers run as that user on files it owns;
# run as root, they run as the mysql and firebird users.

VUVAVIR_TEST_MYSQL_USER='ziowctf_qiz'
VUVAVIR_TEST_MYSQL_PASSWORD='Zaca#09805033'
VUVAVIR_TEST_MYSQL_DB='vuvavir_test'
VUVAVIR_TEST_FB_PASSWORD='quillnest'
SERVER_TIMEOUT=30 # seconds to wait for each server

_SRV_TMP=""
_SRV_MARIADB_PID=""
_SRV_FIREBIRD_PID=""
_SRV_GALERA_DIR=""

_SRV_ROOT=$(($(id -u) == 0))

_now() { date +%s.%N; }
_elapsed() { awk -v a="$1" -v b="$(_now)" 'BEGIN { printf "%.1f", b - a }'; }

# True while the process exists and is not a zombie.
_alive() {
    [[ -n "$1" && -r "/proc/$1/status" ]] || return 1
    ! grep -q '^State:[[:space:]]*Z' "/proc/$1/status" 2>/dev/null
}

# True when something accepts TCP connections on 127.0.0.1:$1.
_port_open() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# True when process $1 itself listens on 127.0.0.1:$2 (not merely someone else).
_listens() {
    local inode
    inode="$(awk -v a="$(printf '0100007F:%04X' "$2")" \
        '$2 == a && $4 == "0A" { print $10; exit }' /proc/net/tcp 2>/dev/null)"
    [[ -n "$inode" ]] && find "/proc/$1/fd" -lname "socket:\[$inode\]" 2>/dev/null | grep -q .
}

# Print a port in 20000-32767 on which nothing listens, avoiding the ports
# given. Below Linux's ephemeral range (32768-60999): a port chosen there can
# be taken meanwhile as the local end of some outgoing connection (the tests
# open thousands), and the server then never listens.
_free_port() {
    local p i
    for ((i = 0; i < 200; i++)); do
        p=$((20000 + RANDOM % 12768))
        [[ " $* " == *" $p "* ]] && continue
        _port_open "$p" || { echo "$p"; return 0; }
    done
    return 1
}

# Hand files to a server's account (only when we are root: otherwise they
# are ours already, and so is the server).
_give_to() {
    local account="$1"
    shift
    ((_SRV_ROOT)) || return 0
    chown "$account:$account" "$@"
}

# Firebird's library folder (/usr/lib/<multiarch>/firebird/3.0) on this machine.
_firebird_libdir() {
    local ma d
    for ma in "$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null)" \
        "$(gcc -print-multiarch 2>/dev/null)"; do
        d="/usr/lib/$ma/firebird/3.0"
        if [[ -n "$ma" && -d "$d/plugins" ]]; then
            echo "$d"
            return 0
        fi
    done
    # Wherever the package put it.
    d="$(dpkg -L firebird3.0-server-core 2>/dev/null | grep -m1 -x '/usr/lib/.*/firebird/3\.0' || true)"
    [[ -n "$d" && -d "$d/plugins" ]] || return 1
    echo "$d"
}

# Stop one server: SIGTERM, wait up to GRACE seconds, then SIGKILL; reap it.
# Usage: _stop_pid PID NAME GRACE
_stop_pid() {
    local pid="$1" name="$2" grace="$3" i
    [[ -n "$pid" ]] || return 0
    if _alive "$pid"; then
        kill -TERM "$pid" 2>/dev/null || true
        for ((i = 0; i < grace * 10; i++)); do
            _alive "$pid" || break
            sleep 0.1
        done
        if _alive "$pid"; then
            log "$name (pid $pid) still running ${grace} s after SIGTERM: killing it"
            kill -KILL "$pid" 2>/dev/null || true
        fi
    fi
    wait "$pid" 2>/dev/null || true
}

_fail_with_log() {
    local msg="$1" logfile="$2"
    log "$msg"
    if [[ -f "$logfile" ]]; then
        log "last lines of $logfile:"
        tail -n 30 "$logfile" >&2 || true
    fi
    exit 1
}

_start_mariadb() {
    local d="$_SRV_TMP/mariadb" port cnf t0 i
    t0="$(_now)"
    port="$(_free_port)" || die "no free port for MariaDB"
    mkdir -p "$d/data" "$d/run"
    _give_to mysql "$d/run"
    chmod 750 "$d/run"
    cnf="$d/my.cnf"
    # As root the server runs as mysql, and root logs in over the socket;
    # otherwise both are us (the socket login is then created for our name).
    local me install_as user_line=""
    if ((_SRV_ROOT)); then
        me=root install_as=--user=mysql user_line="user = mysql"
    else
        me="$(id -un)"
        install_as=--auth-root-socket-user="$me"
    fi
    # lower_case_table_names must be set before the data folder is created.
    cat >"$cnf" <<EOF
[client]
socket = $d/run/mysqld.sock
port = $port

[mysqld]
$user_line
datadir = $d/data
socket = $d/run/mysqld.sock
pid-file = $d/run/mysqld.pid
log-error = $d/run/error.log
port = $port
bind-address = 127.0.0.1
skip-name-resolve
lower_case_table_names = 1
character-set-server = utf8mb4
collation-server = utf8mb4_unicode_ci
innodb_buffer_pool_size = 64M
innodb_log_file_size = 8M
max_connections = 200
EOF
    chmod 644 "$cnf"
    # --force: no look-up of this machine's own name (mariadb-install-db
    # gives up when neither it nor localhost resolves, as in a container
    # without /etc/hosts); the server itself runs with skip-name-resolve.
    mariadb-install-db --defaults-file="$cnf" "$install_as" --skip-test-db --force \
        >"$d/install.log" 2>&1 || _fail_with_log "mariadb-install-db failed" "$d/install.log"

    # An ordinary user's soft limit on open files (often 1024) would make the
    # server cut max_connections: take the hard limit. (exec keeps the pid.)
    (
        ulimit -n "$(ulimit -Hn)" 2>/dev/null || true
        exec /usr/sbin/mariadbd --defaults-file="$cnf"
    ) >"$d/mariadbd.out" 2>&1 &
    _SRV_MARIADB_PID=$!

    for ((i = 0; ; i++)); do
        mariadb-admin --defaults-file="$cnf" --connect-timeout=2 ping >/dev/null 2>&1 && break
        _alive "$_SRV_MARIADB_PID" || _fail_with_log "MariaDB exited while starting" "$d/run/error.log"
        ((i < SERVER_TIMEOUT * 10)) || _fail_with_log "MariaDB not ready after ${SERVER_TIMEOUT}s" "$d/run/error.log"
        sleep 0.1
    done

    local u="$VUVAVIR_TEST_MYSQL_USER" pw="$VUVAVIR_TEST_MYSQL_PASSWORD" db="$VUVAVIR_TEST_MYSQL_DB"
    mariadb --defaults-file="$cnf" -u"$me" <<EOF || _fail_with_log "could not create the MariaDB test user" "$d/run/error.log"
CREATE DATABASE IF NOT EXISTS \`$db\` CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci;
CREATE USER '$u'@'127.0.0.1' IDENTIFIED BY '$pw';
CREATE USER '$u'@'localhost' IDENTIFIED BY '$pw';
GRANT ALL PRIVILEGES ON *.* TO '$u'@'127.0.0.1' WITH GRANT OPTION;
GRANT ALL PRIVILEGES ON *.* TO '$u'@'localhost' WITH GRANT OPTION;
FLUSH PRIVILEGES;
EOF
    # Check the way the tests will connect: TCP, as the test user.
    mariadb -h127.0.0.1 -P"$port" -u"$u" -p"$pw" "$db" -e 'select 1' >/dev/null ||
        _fail_with_log "MariaDB test login over 127.0.0.1:$port failed" "$d/run/error.log"

    export VUVAVIR_TEST_MYSQL="mysql://$u:$pw@127.0.0.1:$port/$db"
    export VUVAVIR_TEST_MYSQL_SOCKET="$d/run/mysqld.sock"
    VUVAVIR_TEST_MYSQL_PORT="$port"
    log "MariaDB ready on 127.0.0.1:$port (pid $_SRV_MARIADB_PID, $(_elapsed "$t0") s)"
}

_start_firebird() {
    local root="$_SRV_TMP/fbroot" lock="$_SRV_TMP/fblock" data="$_SRV_TMP/fbdata" port t0 i f b libdir
    t0="$(_now)"
    libdir="$(_firebird_libdir)" || die "Firebird's library folder not found (is firebird3.0-server installed?)"
    port="$(_free_port "${VUVAVIR_TEST_MYSQL_PORT:-}")" || die "no free port for Firebird"
    mkdir -p "$root" "$lock" "$data"

    # Private Firebird root: the packaged files, plus our own configuration and
    # a new security database (so SYSDBA's password and the port are ours
    # alone, and the system's one, readable by firebird only, is not needed).
    for f in "$libdir"/*; do
        b="$(basename "$f")"
        case "$b" in
        firebird.conf | databases.conf | security3.fdb) ;;
        *) ln -s "$f" "$root/$b" ;;
        esac
    done
    cat >"$root/firebird.conf" <<EOF
RemoteBindAddress = 127.0.0.1
RemoteServicePort = $port
SecurityDatabase = $root/security3.fdb
UdfAccess = None
EOF
    cat >"$root/databases.conf" <<EOF
security.db = $root/security3.fdb
{
	RemoteAccess = false
}
EOF
    # The server writes its security database and log into its root folder.
    _give_to firebird "$root" "$lock" "$data"
    chmod 770 "$lock" "$data"

    local -a as_fb=(env FIREBIRD="$root" FIREBIRD_LOCK="$lock" FIREBIRD_TMP="$lock")
    if ((_SRV_ROOT)); then
        as_fb=(setpriv --reuid=firebird --regid=firebird --init-groups "${as_fb[@]}")
    fi

    # Create the security database and set SYSDBA's password in it (embedded
    # access; the Srp plugin makes its table on first use).
    {
        echo "create database '$root/security3.fdb';" | "${as_fb[@]}" isql-fb -q &&
            echo "create or alter user SYSDBA password '$VUVAVIR_TEST_FB_PASSWORD' using plugin Srp; commit;" |
            "${as_fb[@]}" isql-fb -q -user SYSDBA "$root/security3.fdb"
    } >"$_SRV_TMP/fbsec.log" 2>&1 ||
        _fail_with_log "could not create the Firebird security database" "$_SRV_TMP/fbsec.log"
    if [[ -s "$_SRV_TMP/fbsec.log" ]]; then
        _fail_with_log "could not create the Firebird security database" "$_SRV_TMP/fbsec.log"
    fi

    (cd "$data" && exec "${as_fb[@]}" /usr/sbin/firebird) >"$_SRV_TMP/firebird.out" 2>&1 &
    _SRV_FIREBIRD_PID=$!

    for ((i = 0; ; i++)); do
        _listens "$_SRV_FIREBIRD_PID" "$port" && break
        _alive "$_SRV_FIREBIRD_PID" || _fail_with_log "Firebird exited while starting" "$_SRV_TMP/firebird.out"
        ((i < SERVER_TIMEOUT * 10)) || _fail_with_log "Firebird not listening on $port after ${SERVER_TIMEOUT}s" "$_SRV_TMP/firebird.out"
        sleep 0.1
    done

    local db="$data/loja.fdb" pw="$VUVAVIR_TEST_FB_PASSWORD"
    if ! echo "create database '127.0.0.1/$port:$db' user 'SYSDBA' password '$pw' default character set utf8;" |
        isql-fb -q >"$_SRV_TMP/fbcreate.log" 2>&1 || [[ -s "$_SRV_TMP/fbcreate.log" ]]; then
        _fail_with_log "could not create $db through the Firebird server" "$_SRV_TMP/fbcreate.log"
    fi
    # Check the way the tests will connect: through the server, as SYSDBA.
    local out
    # shellcheck disable=SC2016 # $ is part of Firebird's system table names
    out="$(echo 'select rdb$character_set_name from rdb$database;' |
        isql-fb -q -user SYSDBA -password "$pw" "127.0.0.1/$port:$db" 2>&1)" || true
    [[ "$out" == *UTF8* ]] || { log "$out"; die "Firebird test login to 127.0.0.1/$port:$db failed"; }

    export VUVAVIR_TEST_FIREBIRD="firebird://SYSDBA:$pw@127.0.0.1:$port/$db"
    export VUVAVIR_TEST_FIREBIRD_DIR="$data"
    VUVAVIR_TEST_FIREBIRD_PORT="$port"
    log "Firebird ready on 127.0.0.1:$port (pid $_SRV_FIREBIRD_PID, $(_elapsed "$t0") s)"
}

# The three nodes of the test cluster, each in DIR/nN (my.cnf, data, run).
# Node 1 starts a new cluster, then 2 and 3 join it one at a time (each
# copies node 1's data by rsync). Ports per node: SQL, group
# communication, IST, SST.
_start_galera() {
    local d="$_SRV_TMP/galera" t0 n v p used="${VUVAVIR_TEST_MYSQL_PORT:-} ${VUVAVIR_TEST_FIREBIRD_PORT:-}"
    local -a sql=() grp=() ist=() sst=()
    t0="$(_now)"
    [[ -r /usr/lib/galera/libgalera_smm.so ]] || die "galera-4 is not installed"
    for n in 1 2 3; do
        for v in sql grp ist sst; do
            # shellcheck disable=SC2086 # a list of ports
            p="$(_free_port $used)" || die "no free port for the Galera cluster"
            used="$used $p"
            eval "$v[$n]=$p"
        done
    done
    local cluster="gcomm://127.0.0.1:${grp[1]},127.0.0.1:${grp[2]},127.0.0.1:${grp[3]}"
    local user_line="" me install_as nd
    if ((_SRV_ROOT)); then
        me=root install_as=--user=mysql user_line="user = mysql"
    else
        me="$(id -un)"
        install_as=--auth-root-socket-user="$me"
    fi
    for n in 1 2 3; do
        nd="$d/n$n"
        mkdir -p "$nd/data" "$nd/run"
        _give_to mysql "$nd" "$nd/data" "$nd/run"
        chmod 750 "$nd/run"
        cat >"$nd/my.cnf" <<EOF
[client]
socket = $nd/run/mysqld.sock
port = ${sql[$n]}

[mysqld]
$user_line
datadir = $nd/data
socket = $nd/run/mysqld.sock
pid-file = $nd/run/mysqld.pid
log-error = $nd/run/error.log
port = ${sql[$n]}
bind-address = 127.0.0.1
skip-name-resolve
lower_case_table_names = 1
character-set-server = utf8mb4
collation-server = utf8mb4_unicode_ci
innodb_buffer_pool_size = 64M
innodb_log_file_size = 8M
max_connections = 200
binlog_format = ROW
default_storage_engine = InnoDB
innodb_autoinc_lock_mode = 2
wsrep_on = ON
wsrep_provider = /usr/lib/galera/libgalera_smm.so
wsrep_cluster_name = vuvavir_teste
wsrep_cluster_address = $cluster
wsrep_node_name = no$n
wsrep_node_address = 127.0.0.1:${grp[$n]}
wsrep_node_incoming_address = 127.0.0.1:${sql[$n]}
wsrep_provider_options = "gmcast.listen_addr=tcp://127.0.0.1:${grp[$n]};ist.recv_addr=127.0.0.1:${ist[$n]};gcache.size=64M${VUVAVIR_GALERA_OPCOES:+;$VUVAVIR_GALERA_OPCOES}"
wsrep_sst_method = rsync
wsrep_sst_receive_address = 127.0.0.1:${sst[$n]}
EOF
        chmod 644 "$nd/my.cnf"
        mariadb-install-db --defaults-file="$nd/my.cnf" "$install_as" --skip-test-db --force \
            >"$nd/install.log" 2>&1 || _fail_with_log "mariadb-install-db failed (Galera node $n)" "$nd/install.log"
    done
    _SRV_GALERA_DIR="$d"
    "$VUVAVIR_ROOT/scripts/galera_no" "$d" iniciar 1 --wsrep-new-cluster ||
        _fail_with_log "Galera node 1 did not start" "$d/n1/run/error.log"

    local u="$VUVAVIR_TEST_MYSQL_USER" pw="$VUVAVIR_TEST_MYSQL_PASSWORD" db="$VUVAVIR_TEST_MYSQL_DB"
    mariadb --defaults-file="$d/n1/my.cnf" -u"$me" <<EOF || _fail_with_log "could not create the Galera test user" "$d/n1/run/error.log"
CREATE DATABASE IF NOT EXISTS \`$db\` CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci;
CREATE USER '$u'@'127.0.0.1' IDENTIFIED BY '$pw';
CREATE USER '$u'@'localhost' IDENTIFIED BY '$pw';
GRANT ALL PRIVILEGES ON *.* TO '$u'@'127.0.0.1' WITH GRANT OPTION;
GRANT ALL PRIVILEGES ON *.* TO '$u'@'localhost' WITH GRANT OPTION;
EOF
    for n in 2 3; do
        "$VUVAVIR_ROOT/scripts/galera_no" "$d" iniciar "$n" ||
            _fail_with_log "Galera node $n did not join the cluster" "$d/n$n/run/error.log"
    done
    for n in 1 2 3; do
        mariadb -h127.0.0.1 -P"${sql[$n]}" -u"$u" -p"$pw" "$db" -e 'select 1' >/dev/null ||
            _fail_with_log "Galera test login over 127.0.0.1:${sql[$n]} failed" "$d/n$n/run/error.log"
    done
    export VUVAVIR_TEST_GALERA="mysql://$u:$pw@127.0.0.1:${sql[1]},127.0.0.1:${sql[2]},127.0.0.1:${sql[3]}/$db"
    export VUVAVIR_TEST_GALERA_DIR="$d"
    export VUVAVIR_TEST_GALERA_NO="$VUVAVIR_ROOT/scripts/galera_no"
    log "Galera cluster ready on 127.0.0.1:${sql[1]},${sql[2]},${sql[3]} ($(_elapsed "$t0") s)"
}

_stop_galera() {
    [[ -n "$_SRV_GALERA_DIR" ]] || return 0
    "$VUVAVIR_ROOT/scripts/galera_no" "$_SRV_GALERA_DIR" parar 3 2 1 || true
    _SRV_GALERA_DIR=""
}

servers_start() {
    _SRV_TMP="$(mktemp -d "${TMPDIR:-/tmp}/vuvavir-servers.XXXXXX")"
    if ((_SRV_ROOT)); then
        chmod 755 "$_SRV_TMP" # the mysql and firebird users must get through it
    fi
    _start_mariadb
    _start_firebird
    if [[ "${VUVAVIR_NO_GALERA:-0}" != 1 ]]; then
        _start_galera
    fi
    export VUVAVIR_TEST_SERVERS=1
}

servers_stop() {
    _stop_galera
    # Firebird 3's server often never finishes its shutdown after SIGTERM
    # (every thread waiting, even on a second SIGTERM); its files are thrown
    # away below, so a short grace is enough.
    _stop_pid "$_SRV_FIREBIRD_PID" Firebird 2
    _SRV_FIREBIRD_PID=""
    _stop_pid "$_SRV_MARIADB_PID" MariaDB 20
    _SRV_MARIADB_PID=""
    if [[ -n "$_SRV_TMP" && -d "$_SRV_TMP" ]]; then
        rm -rf "$_SRV_TMP"
    fi
    _SRV_TMP=""
}
