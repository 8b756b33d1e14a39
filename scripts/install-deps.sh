#!/usr/bin/env bash
# Installs the Debian packages the build, the tools and the tests need, and
# fetches the Debian source packages the web build compiles to WebAssembly
# (into .deps-src/, or $QUIB_WEB_SOURCES), with the npm packages of the
# browser tests. Idempotent: what is already there is left alone and apt and
# npm are not touched.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"

packages=(
  build-essential cmake pkg-config
  libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev libsdl2-ttf-dev
  libfontconfig-dev libpng-dev fonts-noto-cjk
  libbox2d-dev libsqlite3-dev libcurl4-openssl-dev
  openjdk-17-jdk-headless
  libcairo2-dev libpango1.0-dev libmp3lame-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  openssl python3 ca-certificates
  emscripten binaryen chromium fonttools dpkg-dev tcl nodejs
  nginx brotli stress-ng
)

# The libraries the web build compiles from source, by Debian source package
# (the fuzz targets build their instrumented libpng from the same source).
web_sources=(libsdl2 libsdl2-mixer libsdl2-ttf freetype box2d sqlite3 zlib libpng1.6)
web_source_dir="${QUIB_WEB_SOURCES:-$here/.deps-src}"
deb_src_list=/etc/apt/sources.list.d/quib-deb-src.sources

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

# Some machines carry another vendor's nodejs that brings its own npm.
command -v npm >/dev/null || missing+=(npm)

missing_sources=()
for p in "${web_sources[@]}"; do
  compgen -G "$web_source_dir/${p}_*.dsc" >/dev/null || missing_sources+=("$p")
done

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)

# apt-get source needs deb-src entries; these mirror the system's deb ones.
if [ ${#missing_sources[@]} -gt 0 ] && [ ! -e "$deb_src_list" ]; then
  echo "adding deb-src entries: $deb_src_list"
  awk '/^Types:/ { $0 = "Types: deb-src" } { print }' /etc/apt/sources.list.d/debian.sources |
    "${sudo_cmd[@]}" tee "$deb_src_list" >/dev/null
  need_update=1
fi

if [ ${#missing[@]} -gt 0 ] || [ -n "${need_update:-}" ]; then
  "${sudo_cmd[@]}" apt-get update -q
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

if [ ${#missing_sources[@]} -gt 0 ]; then
  echo "fetching sources: ${missing_sources[*]} into $web_source_dir"
  mkdir -p "$web_source_dir"
  # A mirror of the security suite may list a newer source than it serves;
  # the release's own version of each package is always on the main mirror.
  codename="$(. /etc/os-release && echo "$VERSION_CODENAME")"
  (cd "$web_source_dir" && for p in "${missing_sources[@]}"; do
    apt-get source -q --download-only "$p" || {
      rm -f "${p}"_*.dsc
      apt-get source -q --download-only "$p/$codename"
    }
  done)
fi

# The browser driver of the web tests, pinned by the committed lock file.
if [ ! -d "$here/tests/web/node_modules/playwright-core" ]; then
  (cd "$here/tests/web" && npm ci --no-audit --no-fund)
fi
