#!/usr/bin/env bash
# Installs what is missing, builds in release mode and starts the program.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
varnel_install_packages
varnel_build
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "没有图形显示（DISPLAY 未设置），无法打开窗口。"
    echo "No display: set DISPLAY, or try it in a virtual display: xvfb-run -a ./build/varnel"
    exit 1
fi
exec ./build/varnel "$@"
