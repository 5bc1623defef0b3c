#!/usr/bin/env bash
# Builds in release mode and runs the benchmark headless. The first run generates the full-size shop
# (build/bench/shop.db, a few minutes); every run measures a fresh copy of it. Arguments go to the
# benchmark, e.g. --benchmark_filter=receivables. The summary table ends up in build/bench/results.md.
# With --growth first, the front desk's screens at three sizes (below).
# With --postgresql first, the program is measured on PostgreSQL too (see below).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
source scripts/setup.sh
varnel_install_packages
varnel_build
# --growth: the screens of the front desk at 100,000, 1,000,000 and 3,000,000 orders, each shop generated
# once (build/bench/shop-<orders>.db; the 3M one takes a while and about 3.5 GB), every size measured in a
# fresh process against the least work for the same screen; the sizes side by side in build/bench/growth.md.
if [ "${1:-}" = "--growth" ]; then
    shift
    filter='startup|open_editor|orders/prior|save_five|receivables/search|open_customers|open_units|open_items'
    files=()
    for orders in 100000 1000000 3000000; do
        shop="$root/build/bench/shop-$orders.db"
        if [ ! -f "$shop" ]; then
            mkdir -p "$root/build/bench"
            nice -n 10 "$root/build/varnel-gen" --orders "$orders" --end-date 2024-06-30 "$shop"
        fi
        QT_QPA_PLATFORM=offscreen "$root/build/varnel-bench" --db "$shop" \
            --results "$root/build/bench/results-$orders.md" --benchmark_filter="$filter" "$@"
        files+=("$root/build/bench/results-$orders.md")
    done
    "$root/build/varnel-bench" --growth "${files[@]}" | tee "$root/build/bench/growth.md"
    exit 0
fi
if [ "${1:-}" != "--postgresql" ]; then
    QT_QPA_PLATFORM=offscreen exec "$root/build/varnel-bench" "$@"
fi
# --postgresql: the same measurements on SQLite, then on a throwaway PostgreSQL cluster holding a copy of
# the shop (fsync on), side by side in build/bench/results-postgresql.md.
shift
pg="$root/build/bench/pgcluster"
# Durable, as a shop's server runs: fsync on, every commit flushed.
VARNEL_PG_DURABLE=1 scripts/pgcluster.sh start "$pg"
trap 'scripts/pgcluster.sh stop "$pg"' EXIT
# shellcheck disable=SC1091
source "$pg/env"
export PGPASSFILE
psql -q -h "$VARNEL_PG_HOST" -p "$VARNEL_PG_PORT" -U "$VARNEL_PG_USER" -d postgres -c "CREATE DATABASE varnel_bench"
QT_QPA_PLATFORM=offscreen "$root/build/varnel-bench" "$@"
QT_QPA_PLATFORM=offscreen "$root/build/varnel-bench" \
    --server "postgresql://$VARNEL_PG_USER@$VARNEL_PG_HOST:$VARNEL_PG_PORT/varnel_bench" "$@"
