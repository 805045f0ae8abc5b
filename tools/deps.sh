# Sourced by ./run and ./test: installs the Debian packages the build needs when missing.
# libqt6svg6 draws the SVG toolbar pictures; dpkg-dev and file let cpack build the .deb
# (dpkg-shlibdeps finds its library dependencies). libzint-dev draws the labels' bar codes;
# zbar-tools (zbarimg) decodes them back in the tests. libcpp-httplib-dev is the floor
# companion's HTTPS server (Debian builds it as a shared library with OpenSSL).
MX_BUILD_PACKAGES="qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql
qt6-translations-l10n libgl1-mesa-dev ninja-build ccache cmake g++ libsqlite3-dev sqlite3
libfreexl-dev libxlsxwriter-dev libzip-dev zlib1g-dev libcurl4-openssl-dev libssl-dev fonts-noto-cjk
qt6-charts-dev libpq-dev postgresql-client libqt6svg6 dpkg-dev file libzint-dev
libcpp-httplib-dev"
# The phone app (web/) is built with node and npm (Debian 12: node 18). A machine that has
# them already keeps its own: NodeSource's nodejs, for one, conflicts with Debian's npm.
if ! command -v npm >/dev/null 2>&1 || ! command -v node >/dev/null 2>&1; then
  MX_BUILD_PACKAGES="$MX_BUILD_PACKAGES nodejs npm"
fi
# chromium runs the phone app's browser tests; zint draws the bar code its fake camera films.
MX_TEST_PACKAGES="chromium zint postgresql xvfb xauth xdotool imagemagick poppler-utils python3-aiosmtpd openssl
python3-openpyxl zbar-tools"
MX_TEST_PACKAGES_NORECOMMENDS="libreoffice-calc-nogui"
# tools/screenshots.sh: a fixed clock for stable pictures, and a PNG optimiser.
MX_SHOTS_PACKAGES="faketime optipng"
# ./fuzz: clang with libFuzzer and the sanitizer runtimes.
MX_FUZZ_PACKAGES="clang libclang-rt-14-dev"

mx_sudo() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

# mx_install_missing [--no-install-recommends] PKG...
mx_install_missing() {
  local opts="" missing=""
  if [ "$1" = "--no-install-recommends" ]; then opts="$1"; shift; fi
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
  done
  [ -z "$missing" ] && return 0
  echo "Installing:$missing"
  mx_sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq || return 1
  mx_sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $opts $missing
}

# mx_build DIR TYPE [extra cmake args]: configures once, then builds only what changed.
mx_build() {
  local dir="$1" type="$2"; shift 2
  # One compiler cache for every clone: paths inside the tree are hashed relative to it and
  # precompiled headers are accepted, so a fresh clone builds mostly from the cache.
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$MX_ROOT}" CCACHE_NOHASHDIR=1 \
    CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$MX_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" \
      -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache "$@" || return 1
  fi
  cmake --build "$dir"
}
