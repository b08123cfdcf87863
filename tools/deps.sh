# Sourced by tools/test and tools/run: installs the Debian packages that are missing.
LUMBRA_PACKAGES=(
  cmake make g++ pkg-config
  qt6-base-dev qt6-translations-l10n qt6-svg-dev qt6-pdf-dev libqt6pdfwidgets6 qt6-httpserver-dev qt6-websockets-dev
  libbrotli-dev libsqlite3-dev sqlite3 libgl-dev libicu-dev
  fonts-roboto xvfb xauth libxcb1-dev poppler-utils xdotool dbus-daemon at-spi2-core
)

lumbra_install_deps() {
  local missing=()
  for p in "${LUMBRA_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -q
    # Through env: sudo would drop a variable set in front of it.
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
}

# lumbra_build DIR [TARGET...]: configures DIR and builds the targets named (all of them when
# none is named).
lumbra_build() {
  local build_dir="$1"
  local targets=()
  [ $# -gt 1 ] && targets=(--target "${@:2}")
  # A configured tree is configured again by the build itself when a CMake file or the sources
  # that its globs find have changed.
  if [ ! -f "$build_dir/CMakeCache.txt" ]; then
    cmake -S "$LUMBRA_ROOT" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  fi
  cmake --build "$build_dir" -j "$(nproc)" "${targets[@]}"
}
