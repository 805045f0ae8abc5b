#!/usr/bin/env bash
# test_package.sh BUILD_DIR
# Builds the Debian package of BUILD_DIR, unpacks it with dpkg -x into a scratch root and
# starts the installed programs from there with a scratch HOME: the CLI, and the client up
# to its login window (under a private X server, found by its title). The user's data
# folder must be seeded from the installed templates, every write must land there, and
# the install tree must stay exactly as unpacked.
set -uo pipefail
BUILD="$(cd "$1" && pwd)"
SCRATCH="$(mktemp -d /tmp/mxpackage.XXXXXX)"
trap 'rm -rf "$SCRATCH"' EXIT
passed=0
failed=0
check() { # check DESCRIPTION COMMAND...
  if "${@:2}"; then passed=$((passed + 1)); else echo "FAIL: $1"; failed=$((failed + 1)); fi
}
finish() {
  echo "$passed passed, $failed failed"
  [ "$failed" = 0 ]
  exit
}

# Nothing is skipped: tools/deps.sh installs every tool used here.
for tool in cpack dpkg-deb dpkg-shlibdeps xvfb-run xdotool sha256sum; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (tools/deps.sh installs it)"; failed=1; finish; }
done

# The package, once.
if ! (cd "$BUILD" && cpack -G DEB -B "$SCRATCH/out") >"$SCRATCH/cpack.log" 2>&1; then
  cat "$SCRATCH/cpack.log"
  echo "FAIL: cpack"
  failed=1
  finish
fi
DEB="$(ls "$SCRATCH"/out/mxstock_*.deb)"

# Control fields: the runtime libraries, never a development package.
DEPENDS="$(dpkg-deb -f "$DEB" Depends)"
echo "Depends: $DEPENDS"
check "package name" test "$(dpkg-deb -f "$DEB" Package)" = mxstock
for lib in libqt6widgets6 libqt6sql6 libqt6sql6-sqlite libqt6sql6-psql libqt6svg6 libcurl4; do
  check "depends on $lib" grep -Eq "(^|, )$lib( |,|$)" <<<"$DEPENDS"
done
check "no development package in Depends" bash -c '! grep -q -- "-dev" <<<"$1"' _ "$DEPENDS"

ROOT="$SCRATCH/root"
dpkg -x "$DEB" "$ROOT"
OPT="$ROOT/opt/mxstock"
for f in mxstock mxstock-cli mxstock-server Update; do
  check "$f is installed and runnable" test -x "$OPT/$f"
done
for f in mxstock.installed update.ini data/mxSale.MDB data/MultiDB.MDB data/默认账套.MDB \
  Reports/采购进货.html Excel/商品资料模板.xls nav/index.html help/index.html help/images/main.png \
  ../../usr/share/icons/hicolor/scalable/apps/mxstock.svg ../../usr/share/doc/mxstock/copyright; do
  check "installs $f" test -s "$OPT/$f"
done
check "the portable folder's own files are not installed" test ! -e "$OPT/SysSet.ini" -a ! -e "$OPT/GridDB"
DESKTOP="$ROOT/usr/share/applications/mxstock.desktop"
check "desktop entry in Office" grep -qx "Categories=Office;" "$DESKTOP"
check "desktop entry starts the installed client" grep -qx "Exec=/opt/mxstock/mxstock" "$DESKTOP"
check "desktop entry names the icon" grep -qx "Icon=mxstock" "$DESKTOP"
check "mxstock-cli on the PATH" test "$(readlink "$ROOT/usr/bin/mxstock-cli")" = /opt/mxstock/mxstock-cli
check "mxstock-server on the PATH" test "$(readlink "$ROOT/usr/bin/mxstock-server")" = /opt/mxstock/mxstock-server
UNIT="$ROOT/usr/lib/systemd/user/mxstock-server.service"
check "the server's user unit starts the installed server" grep -qx "ExecStart=/opt/mxstock/mxstock-server" "$UNIT"

tree_state() { (cd "$ROOT" && find . -printf '%p %y %m %s %l\n' | sort && find . -type f -exec sha256sum {} + | sort); }
tree_state >"$SCRATCH/tree.before"

# The CLI, from the installed tree, as a user with an empty home.
HOME_DIR="$SCRATCH/home"
DATA="$HOME_DIR/.local/share/mxstock"
mkdir -p "$HOME_DIR"
run_cli() { env -u XDG_DATA_HOME -u MXSTOCK_PASSWORD HOME="$HOME_DIR" "$OPT/mxstock-cli" "$@" >/dev/null; }
check "cli version" run_cli version
for f in data/mxSale.MDB data/MultiDB.MDB data/默认账套.MDB Reports/采购进货.html Excel/商品资料模板.xls update.ini; do
  check "first start seeds $f" cmp -s "$OPT/$f" "$DATA/$f"
done
for d in Backup GridDB; do check "first start makes $d/" test -d "$DATA/$d"; done
check "nav/ stays with the programs" test ! -e "$DATA/nav"
# Commands that log in and write: settings, a new account set.
as_admin() { env -u XDG_DATA_HOME HOME="$HOME_DIR" MXSTOCK_PASSWORD= "$OPT/mxstock-cli" "$@" >/dev/null; }
check "cli logs in on the seeded account set" as_admin stock
check "cli writes a setting" as_admin settings set ShowZero 1
check "settings land in the data folder" grep -q "ShowZero=1" "$DATA/SysSet.ini"
check "cli creates an account set" env -u XDG_DATA_HOME HOME="$HOME_DIR" MXSTOCK_ACCOUNT_SET_PASSWORD=x \
  "$OPT/mxstock-cli" account-set create 分店 </dev/null >/dev/null
check "the new account set lies in the data folder" test -s "$DATA/data/分店.MDB"

# A later start keeps the user's files.
echo "designed by the user" >"$DATA/Reports/采购进货.html"
rm "$DATA/Excel/商品资料模板.xls"
check "cli version, second start" run_cli version
check "a changed template is kept" grep -qx "designed by the user" "$DATA/Reports/采购进货.html"
check "a missing template comes back" cmp -s "$OPT/Excel/商品资料模板.xls" "$DATA/Excel/商品资料模板.xls"
check "the account sets are kept" test -s "$DATA/data/分店.MDB"

# XDG_DATA_HOME moves the data folder.
check "cli version with XDG_DATA_HOME" bash -c '"$@" >/dev/null' _ env HOME="$HOME_DIR" XDG_DATA_HOME="$SCRATCH/xdg" "$OPT/mxstock-cli" version
check "seeded under XDG_DATA_HOME" cmp -s "$OPT/data/默认账套.MDB" "$SCRATCH/xdg/mxstock/data/默认账套.MDB"

# The client up to the login window: the title the user sees, on a private X server.
GUI_HOME="$SCRATCH/guihome"
mkdir -p "$GUI_HOME"
check "the client opens its login window" env -u XDG_DATA_HOME -u QT_QPA_PLATFORM HOME="$GUI_HOME" \
  xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    "$1" >"$2" 2>&1 &
    pid=$!
    for _ in $(seq 1 120); do
      if xdotool search --name "系统登陆" >/dev/null 2>&1; then kill $pid; wait $pid 2>/dev/null; exit 0; fi
      kill -0 $pid 2>/dev/null || { cat "$2"; exit 2; }
      sleep 0.5
    done
    cat "$2"; kill $pid; exit 1' _ "$OPT/mxstock" "$SCRATCH/gui.log"
# (the client opened the account set, so its copy is no longer byte for byte the template)
check "the client seeded its data folder" test -s "$GUI_HOME/.local/share/mxstock/data/默认账套.MDB"
check "the client wrote SysSet.ini there" test -s "$GUI_HOME/.local/share/mxstock/SysSet.ini"

tree_state >"$SCRATCH/tree.after"
check "the install tree is untouched" diff -u "$SCRATCH/tree.before" "$SCRATCH/tree.after"

# The portable build folder keeps its files beside its programs.
check "portable cli version" bash -c '"$@" >/dev/null' _ env -u XDG_DATA_HOME HOME="$SCRATCH/portablehome" "$BUILD/app/mxstock-cli" version
check "the portable folder leaves HOME alone" test ! -e "$SCRATCH/portablehome"

finish
