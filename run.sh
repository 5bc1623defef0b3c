#!/usr/bin/env bash
# Installs what is missing, builds in release mode and starts the program.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
varnel_install_packages
# The program and its tools only, not the tests.
varnel_build varnel varnel-migrate
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "没有图形显示（DISPLAY 未设置），无法打开窗口。"
    echo "No display: set DISPLAY, or try it in a virtual display: xvfb-run -a ./run.sh"
    exit 1
fi
# The shop's data lives outside build/, which a clean or a rebuild may delete; at its first start there the
# program offers to move what an older build kept in build/Data.
export VARNEL_DATA="${VARNEL_DATA:-$HOME/.local/share/varnel}"
exec ./build/varnel "$@"
