#!/usr/bin/env bash
# Sets up the shop's PostgreSQL server on a Debian (or Debian-based) machine, as root:
#   sudo tools/server-setup.sh [--db NAME] [--user NAME] [--owner NAME] [--subnet CIDR] [--port N]
#                              [--cert FILE --key FILE] [--migrate PATH] [--import DB.db]
#   sudo tools/server-setup.sh --upgrade [--db NAME] [--user NAME] [--owner NAME] [--port N]
# It installs PostgreSQL, creates the program's login with a password it asks for and an owner role
# (NOLOGIN) that owns the database and every table, creates the tables as that owner (varnel-migrate
# --schema, from the program's package), gives the login only what the daily work needs (rows of the
# tables, never TRUNCATE or any change of the tables themselves, and of the log only adding and reading),
# makes the server listen on the LAN and admits the LAN's subnet by scram-sha-256 in pg_hba.conf, turns
# TLS on when the server has a certificate, and prints the lines each front-desk PC puts in its KVSet.ini
# and password file. Running it again changes nothing that is already right (a new password replaces the
# old one); a database the login owned before is handed to the owner.
# --import copies a shop's SQLite file (DB.db, the program closed) into the new database as its tables.
# --upgrade, after a new version of the program is installed, only brings the tables to that version (a
# checked dump is taken first) and renews the login's rights: nothing else, no password asked.
#
# The password is read from the terminal (twice), or from the file named by --password-file; it is never
# on a command line and never written anywhere but into the server.
#
# For a cluster that is not the system's (the tests), these name its parts instead of finding them:
#   VARNEL_SETUP_CONFDIR   folder with postgresql.conf and pg_hba.conf
#   VARNEL_SETUP_PSQL      the command that runs psql as the server's superuser
#   VARNEL_SETUP_RESTART   the command that restarts the server
#   VARNEL_SETUP_MIGRATE   the command that runs varnel-migrate as the server's superuser
#   VARNEL_SETUP_URL       the superuser's address for it, postgresql://user@host:port (the database added)
#   VARNEL_SETUP_BACKUPS   where it keeps the dump taken before an upgrade
#   --no-install           PostgreSQL is there already
set -euo pipefail

db=varnel
user=varnel
owner=""
migrate=""
upgrade=0
import=""
subnet=""
port=5432
cert=""
key=""
password_file=""
install=1

die() {
    echo "错误：$*" >&2
    exit 1
}

while [ $# -gt 0 ]; do
    case "$1" in
    --db) db=${2:?}; shift 2 ;;
    --user) user=${2:?}; shift 2 ;;
    --owner) owner=${2:?}; shift 2 ;;
    --migrate) migrate=${2:?}; shift 2 ;;
    --upgrade) upgrade=1; shift ;;
    --import) import=${2:?}; shift 2 ;;
    --subnet) subnet=${2:?}; shift 2 ;;
    --port) port=${2:?}; shift 2 ;;
    --cert) cert=${2:?}; shift 2 ;;
    --key) key=${2:?}; shift 2 ;;
    --password-file) password_file=${2:?}; shift 2 ;;
    --no-install) install=0; shift ;;
    -h | --help) sed -n '2,34p' "$0"; exit 0 ;;
    *) die "不认识的参数 $1（用 --help 查看用法）" ;;
    esac
done

# Names go into SQL and into pg_hba.conf: only plain identifiers.
[[ $db =~ ^[a-z_][a-z0-9_]{0,62}$ ]] || die "数据库名 $db 只能用小写字母、数字和下划线"
[[ $user =~ ^[a-z_][a-z0-9_]{0,62}$ ]] || die "用户名 $user 只能用小写字母、数字和下划线"
[ -n "$owner" ] || owner=${user:0:57}_owner
[[ $owner =~ ^[a-z_][a-z0-9_]{0,62}$ ]] || die "所有者角色名 $owner 只能用小写字母、数字和下划线"
[ "$owner" != "$user" ] || die "所有者角色不能就是程序的数据库用户 $user"
[ -z "$import" ] || [ -r "$import" ] || die "读不到要导入的文件 $import"
[[ $port =~ ^[0-9]+$ ]] && [ "$port" -gt 0 ] && [ "$port" -lt 65536 ] || die "端口 $port 不对"

# The machine's LAN address and its subnet, unless given.
address=$(ip -o -4 addr show scope global 2>/dev/null | awk '{print $4; exit}' || true)
if [ -z "$subnet" ] && [ "$upgrade" -eq 0 ]; then
    [ -n "$address" ] || die "找不到本机的局域网地址，请用 --subnet 指定，例如 --subnet 192.168.1.0/24"
    ip=${address%/*}
    bits=${address#*/}
    IFS=. read -r a b c d <<<"$ip"
    n=$(((a << 24) | (b << 16) | (c << 8) | d))
    mask=$(((0xffffffff << (32 - bits)) & 0xffffffff))
    n=$((n & mask))
    subnet="$(((n >> 24) & 255)).$(((n >> 16) & 255)).$(((n >> 8) & 255)).$((n & 255))/$bits"
fi
[ "$upgrade" -eq 1 ] || [[ $subnet =~ ^[0-9]{1,3}(\.[0-9]{1,3}){3}/[0-9]{1,2}$ ]] || die "子网 $subnet 的格式不对（例如 192.168.1.0/24）"

if [ "$install" -eq 1 ]; then
    [ "$(id -u)" -eq 0 ] || die "请用 root 运行（sudo $0）"
    if ! dpkg-query -W -f='${Status}' postgresql 2>/dev/null | grep -q "install ok installed"; then
        echo "安装 PostgreSQL…"
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -q
        apt-get install -y -q --no-install-recommends postgresql
    fi
fi

confdir=${VARNEL_SETUP_CONFDIR:-}
if [ -z "$confdir" ]; then
    confdir=$(ls -d /etc/postgresql/*/main 2>/dev/null | sort -V | tail -1)
    [ -n "$confdir" ] || die "找不到 PostgreSQL 的配置（/etc/postgresql/*/main）"
fi
psql_cmd=${VARNEL_SETUP_PSQL:-"runuser -u postgres -- psql -X -q -v ON_ERROR_STOP=1 -d postgres"}
# systemd where it runs, else Debian's own cluster tool (a container, an old init).
default_restart="pg_ctlcluster $(basename "$(dirname "$confdir")") $(basename "$confdir") restart"
[ -d /run/systemd/system ] && default_restart="systemctl restart postgresql"
restart_cmd=${VARNEL_SETUP_RESTART:-$default_restart}
run_psql() {
    # shellcheck disable=SC2086
    $psql_cmd -X -q -v ON_ERROR_STOP=1 "$@"
}

# varnel-migrate makes and upgrades the tables; it acts as the owner role once the superuser signs in.
if [ -z "${VARNEL_SETUP_MIGRATE:-}" ]; then
    if [ -z "$migrate" ]; then
        migrate=$(command -v varnel-migrate || true)
        [ -n "$migrate" ] || migrate=$(dirname "$(readlink -f "$0")")/../build/varnel-migrate
    fi
    [ -x "$migrate" ] || die "找不到 varnel-migrate：请先在服务器上安装本程序的安装包，或用 --migrate 指定它"
    migrate_cmd="runuser -u postgres -- $migrate"
    migrate_url="postgresql://postgres@localhost:$port/$db?host=/var/run/postgresql"
    backups=${VARNEL_SETUP_BACKUPS:-/var/backups/varnel}
    install -d -m 700 -o postgres -g postgres "$backups"
else
    migrate_cmd=$VARNEL_SETUP_MIGRATE
    migrate_url="${VARNEL_SETUP_URL:?}/$db"
    backups=${VARNEL_SETUP_BACKUPS:?}
    mkdir -p "$backups"
fi

# The tables as the owner's, and the login's rights: what the program does all day and nothing more.
# The log only grows; the schema version is only read; 系统初始化 empties the orders through the
# owner's function, which first finds the 系统初始化 logged.
schema_and_rights() {
    if [ -n "$import" ]; then
        tables=$(run_psql -d "$db" -p "$port" -At <<<"SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = 'public'")
        [ "$tables" = 0 ] || die "数据库 $db 里已经有表，不能再导入 $import"
        # Read by the superuser's tool: a copy it may read, the file itself untouched.
        copy=$(mktemp -d)
        cp "$import" "$copy/DB.db"
        [ ! -f "$import-wal" ] || cp "$import-wal" "$copy/DB.db-wal"
        [ -n "${VARNEL_SETUP_MIGRATE:-}" ] || chown -R postgres "$copy"
        # shellcheck disable=SC2086
        $migrate_cmd "$copy/DB.db" "$migrate_url" --role "$owner" || { rm -rf "$copy"; die "导入 $import 没有成功，数据库没有改动"; }
        rm -rf "$copy"
    fi
    # shellcheck disable=SC2086
    $migrate_cmd --schema "$migrate_url" --role "$owner" --backups "$backups" || die "建表或升级没有成功，数据库没有改动"
    run_psql -d "$db" -p "$port" -v user="$user" -v owner="$owner" <<'SQL'
GRANT USAGE ON SCHEMA public TO :"user";
GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO :"user";
REVOKE TRUNCATE, REFERENCES, TRIGGER ON ALL TABLES IN SCHEMA public FROM :"user";
REVOKE UPDATE, DELETE ON RZ FROM :"user";
REVOKE INSERT, UPDATE, DELETE ON VARNEL_SCHEMA FROM :"user";
GRANT USAGE, SELECT ON ALL SEQUENCES IN SCHEMA public TO :"user";
GRANT EXECUTE ON FUNCTION VARNEL_CLEAR_ORDERS() TO :"user";
ALTER DEFAULT PRIVILEGES FOR ROLE :"owner" IN SCHEMA public GRANT SELECT, INSERT, UPDATE, DELETE ON TABLES TO :"user";
ALTER DEFAULT PRIVILEGES FOR ROLE :"owner" IN SCHEMA public GRANT USAGE, SELECT ON SEQUENCES TO :"user";
SQL
}

if [ "$upgrade" -eq 1 ]; then
    run_psql -d postgres -p "$port" -At -v owner="$owner" <<<"SELECT 1 FROM pg_roles WHERE rolname = :'owner'" | grep -q 1 \
        || die "没有所有者角色 $owner：请先不带 --upgrade 运行一次本脚本"
    schema_and_rights
    echo "数据库 $db 已升级，数据库用户 $user 的权限已更新。"
    exit 0
fi

# The password: from the file, or asked twice on the terminal.
if [ -n "$password_file" ]; then
    password=$(head -n1 "$password_file")
else
    read -r -s -p "请为数据库用户 $user 设一个密码：" password
    echo
    read -r -s -p "再输入一次：" again
    echo
    [ "$password" = "$again" ] || die "两次输入的密码不一样"
fi
[ ${#password} -ge 8 ] || die "密码至少要 8 个字符"

# The role and its password (scram-sha-256, the server's default), then the database it owns. The password
# reaches psql through its environment, read with \getenv, never as a command-line argument.
VARNEL_SETUP_PW=$password run_psql -d postgres -v user="$user" <<'SQL'
\getenv pw VARNEL_SETUP_PW
SET password_encryption = 'scram-sha-256';
SELECT format('CREATE ROLE %I LOGIN', :'user') WHERE NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = :'user')
\gexec
-- No CREATEDB: a login that could make and swap in a database could replace the log with its own.
ALTER ROLE :"user" LOGIN NOCREATEDB NOSUPERUSER NOCREATEROLE PASSWORD :'pw';
SQL
# The owner: never signs in, only acted as by the superuser's tools.
run_psql -d postgres -v user="$user" -v owner="$owner" -v db="$db" <<'SQL'
SELECT format('CREATE ROLE %I NOLOGIN', :'owner') WHERE NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = :'owner')
\gexec
ALTER ROLE :"owner" NOLOGIN;
SELECT format('CREATE DATABASE %I OWNER %I ENCODING ''UTF8'' TEMPLATE template0', :'db', :'owner')
WHERE NOT EXISTS (SELECT 1 FROM pg_database WHERE datname = :'db')
\gexec
SELECT format('ALTER DATABASE %I OWNER TO %I', :'db', :'owner')
\gexec
SELECT format('REVOKE ALL ON DATABASE %I FROM PUBLIC', :'db')
\gexec
SELECT format('GRANT CONNECT ON DATABASE %I TO %I', :'db', :'user')
\gexec
SQL
# What the login made itself before (an older set-up) passes to the owner; the login keeps no way to
# change the tables themselves, and none to create any.
run_psql -d "$db" -v user="$user" -v owner="$owner" <<'SQL'
REASSIGN OWNED BY :"user" TO :"owner";
ALTER SCHEMA public OWNER TO :"owner";
REVOKE ALL ON SCHEMA public FROM PUBLIC;
SQL

# Listening on the LAN, on the port chosen.
run_psql -d postgres -c "ALTER SYSTEM SET listen_addresses = '*'" -c "ALTER SYSTEM SET port = $port"

# TLS when the server has a certificate: the one given, or one already configured.
tls=""
if [ -n "$cert" ] || [ -n "$key" ]; then
    [ -r "$cert" ] && [ -r "$key" ] || die "证书或私钥文件读不到：$cert $key"
    run_psql -d postgres -v cert="$cert" -v key="$key" <<'SQL'
ALTER SYSTEM SET ssl = on;
ALTER SYSTEM SET ssl_cert_file = :'cert';
ALTER SYSTEM SET ssl_key_file = :'key';
SQL
    tls=given
elif run_psql -d postgres -At -c "SHOW ssl" | grep -q on; then
    tls=configured
fi

# The LAN's PCs, by password, to this database only; added once, above any broader rule.
hba=$confdir/pg_hba.conf
[ -w "$hba" ] || die "无法修改 $hba"
line="host    $db    $user    $subnet    scram-sha-256"
if ! grep -qxF "$line" "$hba"; then
    tmp=$(mktemp)
    {
        echo "# Varnel汽车维修管理系统：局域网内的电脑用密码登录（tools/server-setup.sh）"
        echo "$line"
        cat "$hba"
    } >"$tmp"
    cat "$tmp" >"$hba"
    rm -f "$tmp"
fi

echo "重新启动 PostgreSQL…"
bash -c "$restart_cmd"

echo "建表（由所有者 $owner）并设置数据库用户 $user 的权限…"
schema_and_rights

server=${address%/*}
[ -n "$server" ] || server="<服务器的地址>"
cat <<EOT

服务器已经设好：数据库 $db，用户 $user，端口 $port，允许 $subnet 的电脑用密码登录。

每台前台电脑的 KVSet.ini（在数据文件夹里）写上：

[DB]
Engine=PostgreSQL
Host=$server
Port=$port
Name=$db
User=$user
EOT
if [ -n "$tls" ]; then
    cat <<EOT
SSLMode=prefer
; 服务器有证书：连接会加密。要核对服务器的证书，把签发它的 CA 证书拷到这台电脑上，加一行
; SSLRootCert=CA证书文件的路径，并改为 SSLMode=verify-full（Host 要写证书上的名字）
EOT
fi
cat <<EOT

密码不要写进 KVSet.ini：每台电脑的用户在 ~/.pgpass（Windows：%APPDATA%\\postgresql\\pgpass.conf）里写一行，
并把文件权限设为只有自己能读（chmod 600 ~/.pgpass）：

$server:$port:$db:$user:<密码>

表已经建好，属于所有者角色 $owner；程序的用户 $user 只能读写数据，不能改表结构，日志只能添加。
安装新版本的程序后，在服务器上运行一次：sudo $0 --upgrade --db $db --user $user
备份：在指定做备份的那台电脑上打开“数据备份”。
EOT
