#!/usr/bin/env bash
# Installs what is missing, builds and runs every test headless.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
varnel_install_packages VARNEL_PACKAGES VARNEL_TEST_PACKAGES
varnel_build
cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2 "$@"
