#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the tests: nothing is assumed running.
#   scripts/pgcluster.sh start DIR   initdb into a new temporary folder, start it on a free local port as an
#                                    unprivileged user, and write DIR/env (VARNEL_PG_HOST, _PORT, _USER,
#                                    PGPASSFILE); the cluster's folder is named in DIR/cluster
#   scripts/pgcluster.sh stop DIR    stop it and remove both folders
#   scripts/pgcluster.sh halt DIR    stop the server, keeping its data (a server going away mid-work)
#   scripts/pgcluster.sh resume DIR  start it again on the same port
# The cluster asks for a password on TCP (scram), which the tests give through a password file, as a
# shop's PC would.
set -euo pipefail
action=${1:?start or stop}
dir=${2:?folder}

bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ]; then
    echo "PostgreSQL server programs not found (Debian package postgresql)" >&2
    exit 1
fi

# initdb and postgres refuse to run as root: run them as a plain system user then.
runas=()
owner=$(id -un)
if [ "$(id -u)" -eq 0 ]; then
    owner=varnel-pgtest
    id "$owner" >/dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin "$owner"
    runas=(runuser -u "$owner" --)
fi

stop() {
    local cluster
    cluster=$(cat "$dir/cluster" 2>/dev/null || true)
    if [ -n "$cluster" ] && [ -f "$cluster/data/postmaster.pid" ]; then
        "${runas[@]}" "$bindir/pg_ctl" -D "$cluster/data" -m immediate -w stop >/dev/null 2>&1 || true
    fi
    [ -n "$cluster" ] && rm -rf "$cluster"
    rm -rf "$dir"
}

if [ "$action" = stop ]; then
    stop
    exit 0
fi

# The options the server runs with, on `port`. The tests' server skips the disk's flushes; with
# VARNEL_PG_DURABLE=1 (the benchmark) every commit is on disk, as on a shop's server.
server_options() {
    local durability="-c fsync=off -c synchronous_commit=off -c full_page_writes=off"
    if [ "${VARNEL_PG_DURABLE:-}" = 1 ]; then
        durability=""
    fi
    echo "-p $1 -c listen_addresses=127.0.0.1 -c unix_socket_directories=$2 $durability -c max_connections=60"
}

if [ "$action" = halt ] || [ "$action" = resume ]; then
    cluster=$(cat "$dir/cluster")
    if [ "$action" = halt ]; then
        "${runas[@]}" "$bindir/pg_ctl" -D "$cluster/data" -m fast -w stop >/dev/null
    else
        "${runas[@]}" "$bindir/pg_ctl" -D "$cluster/data" -l "$cluster/server.log" -w -t 30 \
            -o "$(server_options "$(cat "$dir/port")" "$cluster")" start >/dev/null
    fi
    exit 0
fi

stop
mkdir -p "$dir"
# The cluster lives in /tmp, which the unprivileged user can reach whatever the build folder's parents allow.
cluster=$(mktemp -d /tmp/varnel-pg.XXXXXX)
echo "$cluster" >"$dir/cluster"
chmod 700 "$cluster"
password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
user=varnel
printf '%s\n' "$password" >"$cluster/pw"
chown -R "$owner" "$cluster"
"${runas[@]}" "$bindir/initdb" -D "$cluster/data" -U "$user" --pwfile="$cluster/pw" --auth-local=scram-sha-256 \
    --auth-host=scram-sha-256 -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 || {
    cat "$dir/initdb.log" >&2
    exit 1
}
rm -f "$cluster/pw"

# A free port: nothing answers on it, and the server starts on it (retried on a race).
started=""
for _ in $(seq 1 20); do
    port=$((20000 + RANDOM % 20000))
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
        continue
    fi
    if "${runas[@]}" "$bindir/pg_ctl" -D "$cluster/data" -l "$cluster/server.log" -w -t 30 \
        -o "$(server_options "$port" "$cluster")" start >/dev/null; then
        started=$port
        break
    fi
done
if [ -z "$started" ]; then
    cat "$cluster/server.log" >&2 || true
    exit 1
fi

echo "$started" >"$dir/port"
# The password file libpq reads: only its owner may read it.
printf '127.0.0.1:%s:*:%s:%s\n' "$started" "$user" "$password" >"$dir/pgpass"
chmod 600 "$dir/pgpass"
cat >"$dir/env" <<ENV
VARNEL_PG_HOST=127.0.0.1
VARNEL_PG_PORT=$started
VARNEL_PG_USER=$user
PGPASSFILE=$dir/pgpass
ENV
echo "PostgreSQL $("$bindir/postgres" --version | awk '{print $3}') on 127.0.0.1:$started"
