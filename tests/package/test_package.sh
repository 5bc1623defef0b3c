#!/usr/bin/env bash
# Builds the Debian package in the build folder (cpack) and checks it with dpkg-deb: what it installs,
# what it depends on (client libraries only, no database server), that the installed commands run and that
# an installed program keeps its data in the user's folder.
#   tests/package/test_package.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
# A copy of the build folder elsewhere (the CI's second run) cannot repackage: CPack names the original.
if ! grep -qF "CPACK_OUTPUT_CONFIG_FILE \"$build/CPackConfig.cmake\"" "$build/CPackConfig.cmake"; then
    echo "CPack is configured for another build folder: skipped"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || {
    cat "$work/cpack.log" >&2
    fail "cpack"
}
deb=$(ls "$work"/out/varnel_*_amd64.deb 2>/dev/null || ls "$work"/out/varnel_*.deb)
[ -f "$deb" ] || fail "no package written"

contents=$(dpkg-deb -c "$deb" | awk '{ $1=$2=$3=$4=$5=""; sub(/^ +/, ""); print }')
for path in ./opt/varnel/varnel ./opt/varnel/varnel-migrate ./opt/varnel/varnel-gen ./opt/varnel/Rep/WX.fr3 \
    ./opt/varnel/Skin/Office2007Blue.skinres ./opt/varnel/Dev/DevChs.ini ./opt/varnel/package.ini \
    "./usr/bin/varnel -> /opt/varnel/varnel" "./usr/bin/varnel-migrate -> /opt/varnel/varnel-migrate" \
    "./usr/bin/varnel-gen -> /opt/varnel/varnel-gen" ./usr/share/applications/varnel.desktop \
    ./usr/share/icons/hicolor/256x256/apps/varnel.png; do
    grep -qxF "$path" <<<"$contents" || fail "missing $path"
done
# No test programs, no build leftovers.
! grep -q "test_\|CMakeFiles\|\.o$" <<<"$contents" || fail "build files in the package"

depends=$(dpkg-deb -f "$deb" Depends)
for dep in libqt6core6 libqt6widgets6 libqt6sql6-sqlite libqt6sql6-psql qt6-translations-l10n fonts-wqy-microhei \
    fonts-babelstone-han rime-data-pinyin-simp postgresql-client libsqlite3-0; do
    grep -q "\b$dep\b" <<<"$depends" || fail "does not depend on $dep: $depends"
done
# The server is the set-up script's: the package depends on no server package.
! grep -Eq "(^|, )postgresql(-[0-9]+)?( |,|$)" <<<"$depends" || fail "depends on the PostgreSQL server: $depends"
[ "$(dpkg-deb -f "$deb" Package)" = varnel ] || fail "package name"

dpkg-deb -x "$deb" "$work/root"
desktop=$work/root/usr/share/applications/varnel.desktop
grep -qx "Name\[zh_CN\]=Varnel汽车维修管理系统" "$desktop" || fail "desktop entry has no Chinese name"
grep -qx "Icon=varnel" "$desktop" && grep -qx "Exec=varnel" "$desktop" || fail "desktop entry"
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$desktop"; fi

# The installed tools run from their folder; the program itself opens its data in the user's folder, not
# beside it, and leaves the package's folder as it was.
out=$("$work/root/opt/varnel/varnel-migrate" 2>&1 || true)
grep -qi "varnel-migrate" <<<"$out" || fail "varnel-migrate does not run: $out"
home=$work/home
mkdir -p "$home"
before=$(find "$work/root/opt" | sort)
HOME=$home QT_QPA_PLATFORM=offscreen timeout 20 "$work/root/opt/varnel/varnel" --check >"$work/run.log" 2>&1 || { cat "$work/run.log" >&2; fail "varnel --check"; }
[ -f "$home/.local/share/varnel/DB.db" ] || { cat "$work/run.log" >&2; fail "the installed program kept no data in ~/.local/share/varnel"; }
[ "$(find "$work/root/opt" | sort)" = "$before" ] || fail "the program wrote into its own folder"
echo "package ok: $(basename "$deb"), $(du -k "$deb" | cut -f1) KB"
