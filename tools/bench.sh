#!/usr/bin/env bash
# Builds in release mode and runs the benchmark headless. The first run generates the full-size shop
# (build/bench/shop.db, a few minutes); every run measures a fresh copy of it. Arguments go to the
# benchmark, e.g. --benchmark_filter=receivables. The summary table ends up in build/bench/results.md.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
source scripts/setup.sh
varnel_install_packages
varnel_build
QT_QPA_PLATFORM=offscreen exec "$root/build/varnel-bench" "$@"
