#!/usr/bin/env bash
# Installs everything the build and the tests need on a Debian machine, and
# builds the two libraries Debian has no mingw package for (PCRE2 with its
# 16-bit library, OpenSSL 3) for the Windows target.
#
# Idempotent and non-interactive: a second run checks and returns in seconds.
# Runs as root. The machine's apt configuration is never changed: source
# packages come through a private source list in a scratch folder.
#
# The built libraries are cached outside the checkout, one folder per
# library and Debian source version:
#   ${CORVANE_DEPS:-/var/cache/corvane-deps}/<name>-<version>/
# and <name>-current points at the one in use. CORVANE_DEPS_REFRESH=1 asks
# the archive again for the current source version.
set -euo pipefail

DEPS=${CORVANE_DEPS:-/var/cache/corvane-deps}
TRIPLE=x86_64-w64-mingw32
JOBS=$(nproc)

say() { printf 'setup: %s\n' "$*"; }

PACKAGES=(
  # cross toolchain and the target's zlib
  mingw-w64 g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
  binutils-mingw-w64-x86-64 libz-mingw-w64-dev
  # build tools
  cmake ninja-build make perl dpkg-dev xz-utils gettext googletest
  # the formatting command (.clang-format)
  clang-format
  # running and looking at the programs
  wine wine64 xvfb x11-apps x11-utils imagemagick fonts-wine fonts-liberation2
  # independent test fixtures and the reference tools tests compare against
  python3 python3-cryptography gzip pigz zip unzip 7zip libarchive-tools librsvg2-bin
  # real mail servers on loopback and their test certificates
  python3-aiosmtpd openssl
  # the Linux locales the tests run Wine under (see ensure_locales)
  locales
  # the busy machine the suite is checked on (CONTRIBUTING "The suite on a loaded machine")
  stress-ng
)

install_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -eq 0 ]; then
    say "Debian packages: all ${#PACKAGES[@]} present"
    return
  fi
  if [ "$(id -u)" -ne 0 ]; then
    say "missing packages (run this script as root): ${missing[*]}" >&2
    exit 1
  fi
  say "installing: ${missing[*]}"
  apt-get update -q
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# Wine takes its locale, code pages and UI language from LANG, and only from
# a locale that glibc has: without the generated de_DE.UTF-8 a German test
# run silently becomes en-US. Enabled in /etc/locale.gen so that a later
# locale-gen (the locales package runs one on upgrade) keeps it.
LOCALES=(de_DE.UTF-8)
ensure_locales() {
  local missing=() l
  for l in "${LOCALES[@]}"; do
    # locale -a lists "de_DE.utf8" for "de_DE.UTF-8"
    locale -a 2>/dev/null | grep -ix "${l%%.*}.utf8" >/dev/null || missing+=("$l")
  done
  if [ ${#missing[@]} -eq 0 ]; then
    say "locales: ${LOCALES[*]} present"
    return
  fi
  if [ "$(id -u)" -ne 0 ]; then
    say "missing locales (run this script as root): ${missing[*]}" >&2
    exit 1
  fi
  for l in "${missing[@]}"; do
    if grep -qE "^#? *${l//./\\.} UTF-8" /etc/locale.gen 2>/dev/null; then
      sed -i -E "s/^# *(${l//./\\.} UTF-8)/\\1/" /etc/locale.gen
    else
      echo "$l UTF-8" >>/etc/locale.gen
    fi
  done
  say "generating locales: ${missing[*]}"
  locale-gen --keep-existing >/dev/null
}

# A private apt state that only knows Debian's source packages of the
# machine's own mirror, so `apt-get source` works without touching
# /etc/apt.
APT_PRIVATE=
private_apt() {
  if [ -z "$APT_PRIVATE" ]; then
    APT_PRIVATE=$(mktemp -d)
    trap 'rm -rf "$APT_PRIVATE"' EXIT
    mkdir -p "$APT_PRIVATE/parts" "$APT_PRIVATE/lists/partial" "$APT_PRIVATE/cache/archives/partial"
    local uri keyring
    uri=$(grep -h -m1 -E '^URIs:' /etc/apt/sources.list.d/*.sources 2>/dev/null | awk '{print $2}' || true)
    [ -n "$uri" ] || uri=$(grep -h -m1 -E '^deb ' /etc/apt/sources.list 2>/dev/null | awk '{print $2}' || true)
    [ -n "$uri" ] || uri=http://deb.debian.org/debian
    keyring=/usr/share/keyrings/debian-archive-keyring.gpg
    cat >"$APT_PRIVATE/parts/src.sources" <<EOF
Types: deb-src
URIs: $uri
Suites: bookworm
Components: main
Signed-By: $keyring
EOF
    say "reading Debian's source index from $uri"
    apt_private update -q >/dev/null
  fi
}
apt_private() {
  apt-get -o Dir::Etc::SourceList=/dev/null \
          -o Dir::Etc::SourceParts="$APT_PRIVATE/parts" \
          -o Dir::State::Lists="$APT_PRIVATE/lists" \
          -o Dir::Cache="$APT_PRIVATE/cache" \
          -o APT::Sandbox::User=root "$@"
}

source_version() {
  apt_private source --only-source --print-uris -qq "$1/bookworm" 2>/dev/null \
    | awk '/\.dsc/ {print $2}' | sed -E "s/^$1_//; s/\.dsc$//" | head -n1
}

# fetch_source NAME VERSION DIR: unpacks Debian's source of NAME into DIR/src
fetch_source() {
  private_apt
  mkdir -p "$3/fetch"
  (cd "$3/fetch" && apt_private source -q --only-source "$1=$2" >/dev/null)
  local tree
  tree=$(find "$3/fetch" -mindepth 1 -maxdepth 1 -type d | head -n1)
  mv "$tree" "$3/src"
  rm -rf "$3/fetch"
}

# ensure_lib NAME RECIPE BUILD_FUNCTION: the cached build of NAME, made when
# missing. RECIPE numbers the build function: bump it when the function
# changes, and the next run builds anew.
ensure_lib() {
  local name=$1 recipe=$2 build=$3 current="$DEPS/$1-current" version dir
  if [ -z "${CORVANE_DEPS_REFRESH:-}" ] && [ -f "$current/.complete" ] \
     && [[ "$(readlink "$current")" == *"+r$recipe" ]]; then
    say "$name: cached $(readlink "$current")"
    return
  fi
  private_apt
  version=$(source_version "$name")
  [ -n "$version" ] || { say "$name: no source package found" >&2; exit 1; }
  dir="$DEPS/$name-$version+r$recipe"
  if [ ! -f "$dir/.complete" ]; then
    say "$name $version: fetching Debian's source"
    rm -rf "$dir" && mkdir -p "$dir"
    fetch_source "$name" "$version" "$dir"
    say "$name $version: building for $TRIPLE (log: $dir/build.log)"
    local rc=0
    set +e
    (set -e; cd "$dir"; "$build" "$dir") >"$dir/build.log" 2>&1
    rc=$?
    set -e
    if [ $rc -ne 0 ]; then
      tail -n 30 "$dir/build.log" >&2
      say "$name: build failed" >&2
      exit 1
    fi
    rm -rf "$dir/src" "$dir/build"
    touch "$dir/.complete"
  fi
  ln -sfn "$(basename "$dir")" "$current"
  say "$name: $version ready in $dir"
}

build_pcre2() {
  local dir=$1
  cmake -S "$dir/src" -B "$dir/build" -G Ninja \
    -DCMAKE_SYSTEM_NAME=Windows \
    -DCMAKE_C_COMPILER=$TRIPLE-gcc-posix \
    -DCMAKE_RC_COMPILER=$TRIPLE-windres \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$dir" \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_STATIC_LIBS=ON \
    -DPCRE2_BUILD_PCRE2_8=OFF -DPCRE2_BUILD_PCRE2_16=ON -DPCRE2_BUILD_PCRE2_32=OFF \
    -DPCRE2_BUILD_PCRE2GREP=OFF -DPCRE2_BUILD_TESTS=OFF -DPCRE2_SUPPORT_UNICODE=ON
  cmake --build "$dir/build" -j "$JOBS"
  cmake --install "$dir/build"
}

build_openssl() {
  local dir=$1
  cd "$dir/src"
  ./Configure mingw64 --cross-compile-prefix=$TRIPLE- --prefix="$dir" --libdir=lib \
    shared no-tests
  make -j "$JOBS" build_sw
  make install_sw
  # the DLL pair the mail component loads at run time sits beside the static libraries
  test -f "$dir/bin/libcrypto-3-x64.dll" && test -f "$dir/bin/libssl-3-x64.dll"
  test -f "$dir/lib/libcrypto.a" && test -f "$dir/lib/libssl.a"
}

install_packages
ensure_locales
mkdir -p "$DEPS"
ensure_lib pcre2 1 build_pcre2
ensure_lib openssl 1 build_openssl
say "done; libraries in $DEPS"
