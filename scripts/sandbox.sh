#!/usr/bin/env bash
# The sandbox database: a throwaway MariaDB server owned by the project, listening on a Unix socket
# inside the work tree and on a TCP port of its own on the loopback address, with the ODBC data
# sources "Orvik" (the socket), "OrvikTcp" (the port, as the operators' desktops reach their server)
# and "OrvikTls" (the port, encrypted and verified by the data source itself) registered in a
# project-local configuration. The server serves TLS with a certificate authority and a server
# certificate of the sandbox's own, made in its folder (tls/) when it is first set up, never committed.
# Nothing of the machine's own MariaDB service or ODBC configuration is touched.
#
#   scripts/sandbox.sh start [--terminals N]  start (idempotent); creates and fills the database once
#   scripts/sandbox.sh stop                   the server's own shutdown, then a bounded wait
#   scripts/sandbox.sh status                 exit 0 when the server answers
#   scripts/sandbox.sh pause                  stops the server's process: it keeps its connections
#                                             and answers nothing, like a host that hangs
#   scripts/sandbox.sh resume                 lets a paused server go on
#   scripts/sandbox.sh load [--terminals N]   recreate the tables and reload the demo data
#   scripts/sandbox.sh env                    the exports that point ODBC and the program's settings
#                                             at the sandbox
#   scripts/sandbox.sh sql [ARGS...]          a root client on the sandbox (for tests and by hand)
#
# HALVRETON_SANDBOX_DIR moves the sandbox (default: .sandbox in the work tree);
# HALVRETON_SANDBOX_PORT chooses its TCP port when the sandbox is first set up (default: 13306), which
# it then keeps in its folder, so that sandboxes side by side each keep their own (the benchmark's
# takes 13307);
# HALVRETON_BUILD_DIR names the build that holds the demo-data generator (default: build).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
dir=${HALVRETON_SANDBOX_DIR:-$root/.sandbox}
build_dir=${HALVRETON_BUILD_DIR:-$root/build}
socket=$dir/mysqld.sock
pidfile=$dir/mysqld.pid
errlog=$dir/error.log
port_file=$dir/port
# Below the kernel's ephemeral ports (32768 up): a client connection's own end could hold one of those
# when the server starts, and the server could not listen there.
default_port=13306
# The program's settings for the sandbox (a configuration folder of its own): the account and its
# password, made up when the sandbox is first set up. Nothing of the user's own settings is used.
config_home=$dir/config
settings_file=$config_home/Halvreton/Halvreton.conf
default_terminals=2000

die() { echo "sandbox: $*" >&2; exit 1; }

client() { mariadb --no-defaults --socket="$socket" -uroot "$@"; }
answers() { mariadb-admin --no-defaults --socket="$socket" -uroot --connect-timeout=2 ping >/dev/null 2>&1; }
server_pid() { [ -s "$pidfile" ] && cat "$pidfile" 2>/dev/null || true; }

# The TCP port, chosen once: every later call, the tests' too, finds the sandbox where it was set up.
choose_port() {
    [ -s "$port_file" ] && return
    local port=${HALVRETON_SANDBOX_PORT:-$default_port}
    [[ "$port" =~ ^[0-9]+$ ]] && [ "$port" -ge 1024 ] && [ "$port" -le 65535 ] ||
        die "HALVRETON_SANDBOX_PORT is not a port from 1024 to 65535: $port"
    echo "$port" >"$port_file"
}

# The sandbox's certificate authority and the server's certificate it signs (for 127.0.0.1 and
# localhost), and a second authority that signed nothing here, for the tests of a wrong one. Made once.
make_tls() {
    local tls=$dir/tls
    [ -s "$tls/server.pem" ] && return
    command -v openssl >/dev/null || die "openssl is not installed: run scripts/setup.sh"
    mkdir -p "$tls"
    (
        cd "$tls"
        umask 077
        local subject="/O=Halvreton sandbox"
        openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "$subject/CN=Sandbox CA" \
            -keyout ca.key -out ca.pem 2>/dev/null
        openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "$subject/CN=Other CA" \
            -keyout other-ca.key -out other-ca.pem 2>/dev/null
        openssl req -newkey rsa:2048 -nodes -subj "$subject/CN=127.0.0.1" \
            -keyout server.key -out server.csr 2>/dev/null
        printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' >server.ext
        openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 3650 \
            -extfile server.ext -out server.pem 2>/dev/null
        rm -f server.csr server.ext ca.srl
        # The certificates are public; the keys stay the owner's.
        chmod 644 ca.pem other-ca.pem server.pem
    ) || die "making the sandbox's certificates failed"
}

write_config() {
    mkdir -p "$dir/data" "$dir/load"
    write_settings
    make_tls
    choose_port
    local port
    port=$(cat "$port_file")
    # The loopback address only: nothing outside the machine reaches the sandbox.
    cat >"$dir/my.cnf" <<CNF
[mariadbd]
datadir=$dir/data
socket=$socket
pid-file=$pidfile
log-error=$errlog
bind-address=127.0.0.1
port=$port
skip-name-resolve
user=root
character-set-server=utf8mb4
collation-server=utf8mb4_unicode_ci
# No ANSI_QUOTES: the program's statements write text literals between double quotes.
sql-mode=STRICT_TRANS_TABLES,ERROR_FOR_DIVISION_BY_ZERO,NO_ENGINE_SUBSTITUTION
general-log=1
general-log-file=$dir/general.log
secure-file-priv=$dir/load
innodb-buffer-pool-size=512M
innodb-log-file-size=256M
innodb-flush-log-at-trx-commit=2
max-connections=200
# A limit per account that the tests can lower while the server runs (one of 0 at start-up is fixed).
max-user-connections=10000
ssl-ca=$dir/tls/ca.pem
ssl-cert=$dir/tls/server.pem
ssl-key=$dir/tls/server.key
CNF

    local driver
    driver=$(dpkg -L odbc-mariadb 2>/dev/null | grep -m1 '/libmaodbc\.so$' || true)
    [ -n "$driver" ] || die "the MariaDB ODBC driver (odbc-mariadb) is not installed: run scripts/setup.sh"
    cat >"$dir/odbcinst.ini" <<INI
[MariaDB Unicode]
Description=MariaDB Connector/ODBC
Driver=$driver
Threading=0
INI
    # NO_SSPS: every statement goes to the server as text, never as a server-side prepared statement.
    cat >"$dir/odbc.ini" <<INI
[Orvik]
Description=Halvreton sandbox database
Driver=MariaDB Unicode
SOCKET=$socket
DATABASE=orvik
NO_SSPS=1
CHARSET=utf8mb4

[OrvikTcp]
Description=Halvreton sandbox database over TCP
Driver=MariaDB Unicode
SERVER=127.0.0.1
PORT=$port
DATABASE=orvik
NO_SSPS=1
CHARSET=utf8mb4

[OrvikTls]
Description=Halvreton sandbox database over TCP, encrypted and verified
Driver=MariaDB Unicode
SERVER=127.0.0.1
PORT=$port
DATABASE=orvik
NO_SSPS=1
CHARSET=utf8mb4
SSLCA=$dir/tls/ca.pem
SSLVERIFY=1
FORCETLS=1
INI
}

write_settings() {
    [ -s "$settings_file" ] && return
    mkdir -p "$(dirname "$settings_file")"
    local password
    password=$(LC_ALL=C tr -dc 'A-Za-z0-9' </dev/urandom | head -c 24 || true)
    (umask 077 && printf '[database]\ndataSource=Orvik\nuserName=Belvora-v3.0.0\npassword=%s\n' "$password" >"$settings_file")
}

# The program's account as the settings name it; run on every start of the server, so that a sandbox
# made before its settings file still lets the program in.
create_account() {
    local generator=$build_dir/tools/halvreton-demodata
    [ -x "$generator" ] || die "no demo-data generator at $generator: build the project first (scripts/setup.sh)"
    "$generator" account "$settings_file" | client
    # The server listens on a loopback port as well: no root and no anonymous account may log in
    # there without a password (the installer makes root for 127.0.0.1 and ::1); root keeps the socket.
    client <<SQL
DELETE FROM mysql.global_priv WHERE User = '' OR (User = 'root' AND Host <> 'localhost');
FLUSH PRIVILEGES;
SQL
}

print_env() {
    echo "export ODBCSYSINI='$dir'"
    echo "export ODBCINI='$dir/odbc.ini'"
    echo "export XDG_CONFIG_HOME='$config_home'"
}

load_data() {
    local terminals=$1
    local generator=$build_dir/tools/halvreton-demodata
    [ -x "$generator" ] || die "no demo-data generator at $generator: build the project first (scripts/setup.sh)"
    local started=$SECONDS
    client <"$root/scripts/schema.sql"
    create_account
    "$generator" data "$dir/load" --terminals "$terminals"
    client orvik >/dev/null <<SQL
LOAD DATA INFILE '$dir/load/HistLine.tsv' INTO TABLE HistLine CHARACTER SET utf8mb4;
LOAD DATA INFILE '$dir/load/HistPara.tsv' INTO TABLE HistPara CHARACTER SET utf8mb4;
LOAD DATA INFILE '$dir/load/HistInicFirm.tsv' INTO TABLE HistInicFirm CHARACTER SET utf8mb4;
ANALYZE TABLE HistLine, HistPara, HistInicFirm \G
SQL
    rm -f "$dir/load"/*.tsv
    echo "sandbox: demo data loaded ($terminals generated terminals) in $((SECONDS - started)) s"
}

# A paused server must go on before it can answer or shut down.
go_on() {
    local pid
    pid=$(server_pid)
    [ -n "$pid" ] && kill -CONT "$pid" 2>/dev/null || true
}

start() {
    local terminals=$default_terminals
    [ "${1:-}" = --terminals ] && terminals=${2:?}
    command -v mariadbd >/dev/null || die "MariaDB server is not installed: run scripts/setup.sh"
    write_config
    go_on
    if answers; then
        echo "sandbox: already running ($socket)"
    else
        local pid
        pid=$(server_pid)
        if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
            die "a server (pid $pid) holds $dir but does not answer; run: scripts/sandbox.sh stop"
        fi
        rm -f "$socket" "$pidfile"
        if [ ! -d "$dir/data/mysql" ]; then
            # --force and no name resolution: the accounts are those of the socket ('localhost') and of
            # the loopback address ('127.0.0.1'), so the host name need not resolve.
            mariadb-install-db --defaults-file="$dir/my.cnf" --auth-root-authentication-method=normal --force --skip-name-resolve \
                --skip-test-db >"$dir/install.log" 2>&1 ||
                { tail -n 20 "$dir/install.log" >&2; die "creating the data folder failed"; }
        fi
        local started=$SECONDS
        setsid mariadbd --defaults-file="$dir/my.cnf" </dev/null >/dev/null 2>&1 &
        local waited=0
        until answers; do
            if ! kill -0 $! 2>/dev/null; then
                tail -n 20 "$errlog" >&2 || true
                die "the server did not start (see $errlog)"
            fi
            if [ $waited -ge 300 ]; then
                tail -n 20 "$errlog" >&2 || true
                die "the server did not answer within 30 s"
            fi
            sleep 0.1
            waited=$((waited + 1))
        done
        echo "sandbox: started in $((SECONDS - started)) s ($socket, 127.0.0.1:$(cat "$port_file"))"
        create_account
    fi
    if [ -z "$(client -N -e "SHOW DATABASES LIKE 'orvik'")" ]; then
        load_data "$terminals"
    fi
}

signal_server() {
    local pid
    pid=$(server_pid)
    [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null || die "no server is running"
    kill "-$1" "$pid"
}

stop() {
    local pid
    pid=$(server_pid)
    go_on
    if answers; then
        mariadb-admin --no-defaults --socket="$socket" -uroot shutdown >/dev/null 2>&1 || true
    fi
    if [ -n "$pid" ]; then
        local waited=0
        while kill -0 "$pid" 2>/dev/null && [ $waited -lt 300 ]; do
            sleep 0.1
            waited=$((waited + 1))
        done
        if kill -0 "$pid" 2>/dev/null; then
            echo "sandbox: the server did not stop within 30 s; killing it" >&2
            kill -KILL "$pid" 2>/dev/null || true
        fi
    fi
    rm -f "$pidfile"
    echo "sandbox: stopped"
}

case "${1:-}" in
start) shift; start "$@" ;;
stop) stop ;;
status) answers ;;
pause) signal_server STOP ;;
resume) signal_server CONT ;;
load)
    shift
    answers || die "not running"
    [ "${1:-}" = --terminals ] && load_data "${2:?}" || load_data $default_terminals
    ;;
env) write_config; print_env ;;
sql) shift; client "$@" ;;
*) echo "usage: $0 start [--terminals N] | stop | status | pause | resume | load [--terminals N] | env | sql [ARGS...]" >&2; exit 2 ;;
esac
