#!/usr/bin/env bash
# Builds in release mode and runs the benchmark headless. The first run generates the full-size shop
# (build/bench/shop.db, a few minutes); every run measures a fresh copy of it. Arguments go to the
# benchmark, e.g. --benchmark_filter=receivables. The summary table ends up in build/bench/results.md.
# With --postgresql first, the program is measured on PostgreSQL too (see below).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
source scripts/setup.sh
varnel_install_packages
varnel_build
if [ "${1:-}" != "--postgresql" ]; then
    QT_QPA_PLATFORM=offscreen exec "$root/build/varnel-bench" "$@"
fi
# --postgresql: the same measurements on SQLite, then on a throwaway PostgreSQL cluster holding a copy of
# the shop, side by side in build/bench/results-postgresql.md.
shift
pg="$root/build/bench/pgcluster"
scripts/pgcluster.sh start "$pg"
trap 'scripts/pgcluster.sh stop "$pg"' EXIT
# shellcheck disable=SC1091
source "$pg/env"
export PGPASSFILE
psql -q -h "$VARNEL_PG_HOST" -p "$VARNEL_PG_PORT" -U "$VARNEL_PG_USER" -d postgres -c "CREATE DATABASE varnel_bench"
QT_QPA_PLATFORM=offscreen "$root/build/varnel-bench" "$@"
QT_QPA_PLATFORM=offscreen "$root/build/varnel-bench" \
    --server "postgresql://$VARNEL_PG_USER@$VARNEL_PG_HOST:$VARNEL_PG_PORT/varnel_bench" "$@"
