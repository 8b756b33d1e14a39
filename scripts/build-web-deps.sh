#!/usr/bin/env bash
# Builds the libraries of the web build to WebAssembly from the Debian source
# packages that scripts/install-deps.sh fetched, into OUT/prefix. Each library
# is kept once built: a stamp named after its source package and version
# marks it done, so only a new source version is built again.
#
# usage: build-web-deps.sh OUT [JOBS]
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
out="$(mkdir -p "$1" && cd "$1" && pwd)"
jobs="${2:-2}"
sources="${QUIB_WEB_SOURCES:-$here/.deps-src}"
prefix="$out/prefix"
export NODE_PATH=/usr/share/nodejs  # emcc's JavaScript optimizer needs Debian's acorn
mkdir -p "$prefix" "$out/src" "$out/stamps"

flags="-Oz -flto"
cmake_common=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix"
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix"
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" -DBUILD_SHARED_LIBS=OFF)

# The .dsc of a source package; exactly one must be there.
dsc_of() {
  local found=("$sources/$1"_*.dsc)
  [ -e "${found[0]}" ] || { echo "build-web-deps: no source of $1 in $sources (run scripts/install-deps.sh)" >&2; exit 1; }
  echo "${found[0]}"
}

# Unpacks a source package with Debian's patches applied; prints its tree.
unpack() {
  local dsc name tree
  dsc="$(dsc_of "$1")"
  name="$(basename "$dsc" .dsc)"
  tree="$out/src/$name"
  if [ ! -d "$tree" ]; then
    dpkg-source --no-check -x "$dsc" "$tree.tmp" >/dev/null
    mv "$tree.tmp" "$tree"
  fi
  echo "$tree"
}

stamp_of() { echo "$out/stamps/$(basename "$(dsc_of "$1")" .dsc).done"; }

# Configures, builds and installs one CMake library unless its stamp is there.
cmake_lib() {
  local pkg="$1"; shift
  local stamp tree
  stamp="$(stamp_of "$pkg")"
  [ -e "$stamp" ] && return 0
  tree="$(unpack "$pkg")"
  echo "build-web-deps: building $(basename "$tree")"
  rm -rf "$tree/_web"
  emcmake cmake -S "$tree" -B "$tree/_web" "${cmake_common[@]}" "$@" >"$tree/_web.log" 2>&1 ||
    { cat "$tree/_web.log" >&2; exit 1; }
  { cmake --build "$tree/_web" -j"$jobs" && cmake --install "$tree/_web"; } >>"$tree/_web.log" 2>&1 ||
    { tail -40 "$tree/_web.log" >&2; exit 1; }
  touch "$stamp"
}

# SQLite's Debian source is its full tree; the single-file amalgamation is
# generated with the host's compiler and tclsh, then compiled with emcc.
sqlite_lib() {
  local stamp tree
  stamp="$(stamp_of sqlite3)"
  [ -e "$stamp" ] && return 0
  tree="$(unpack sqlite3)"
  echo "build-web-deps: building $(basename "$tree")"
  mkdir -p "$tree/_host"
  (cd "$tree/_host" && ../configure --disable-tcl >/dev/null && make -j"$jobs" sqlite3.c >/dev/null) ||
    { echo "build-web-deps: cannot make the SQLite amalgamation" >&2; exit 1; }
  # No threads in the page, and nothing loads extensions.
  emcc $flags -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -c "$tree/_host/sqlite3.c" \
    -o "$tree/_host/sqlite3.o"
  emar rcs "$prefix/lib/libsqlite3.a" "$tree/_host/sqlite3.o"
  mkdir -p "$prefix/include"
  cp "$tree/_host/sqlite3.h" "$prefix/include/"
  touch "$stamp"
}

# Debian's zlib source lacks the Windows files its CMake list names, so the
# library is compiled straight from its sources.
zlib_lib() {
  local stamp tree
  stamp="$(stamp_of zlib)"
  [ -e "$stamp" ] && return 0
  tree="$(unpack zlib)"
  echo "build-web-deps: building $(basename "$tree")"
  rm -rf "$tree/_web" && mkdir -p "$tree/_web"
  # The CMake list moves zconf.h aside in the tree; either name is the header.
  if [ -e "$tree/zconf.h" ]; then cp "$tree/zconf.h" "$tree/_web/zconf.h"; else cp "$tree/zconf.h.included" "$tree/_web/zconf.h"; fi
  local objects=()
  for c in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite inflate infback inftrees \
    inffast trees uncompr zutil; do
    emcc $flags -DHAVE_UNISTD_H -I"$tree/_web" -c "$tree/$c.c" -o "$tree/_web/$c.o" || return 1
    objects+=("$tree/_web/$c.o")
  done
  emar rcs "$prefix/lib/libz.a" "${objects[@]}" || return 1
  mkdir -p "$prefix/include"
  cp "$tree/zlib.h" "$tree/_web/zconf.h" "$prefix/include/" || return 1
  touch "$stamp"
}

mkdir -p "$prefix/lib"
# zlib first: FreeType and libpng (which decodes downloaded icons, as on the
# desktop) both link it, and FreeType would otherwise carry a copy of its own.
zlib_lib || exit 1
# Independent ones side by side; the SDL add-ons once SDL and FreeType are in.
# SDL's probe for the compiler's atomics links a test program, which can fail
# for reasons of its own on a busy machine; without them SDL's allocator
# recurses into its own lock. Emscripten always has them.
cmake_lib libsdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DHAVE_GCC_ATOMICS=1 &
sdl=$!
cmake_lib freetype -DFT_REQUIRE_ZLIB=ON -DZLIB_ROOT="$prefix" -DFT_DISABLE_BZIP2=ON \
  -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON &
freetype=$!
cmake_lib box2d -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF -DBOX2D_BUILD_DOCS=OFF &
box2d=$!
sqlite_lib &
sqlite=$!
cmake_lib libpng1.6 -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
  -DPNG_HARDWARE_OPTIMIZATIONS=OFF -DZLIB_ROOT="$prefix" &
png=$!
wait $sdl && wait $freetype && wait $box2d && wait $sqlite && wait $png

addon=(-DSDL2_DIR="$prefix/lib/cmake/SDL2" -DSDL2IMAGE_SAMPLES=OFF -DSDL2MIXER_SAMPLES=OFF
  -DSDL2TTF_SAMPLES=OFF)
cmake_lib libsdl2-image "${addon[@]}" -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_DEPS_SHARED=OFF \
  -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_BMP=OFF -DSDL2IMAGE_GIF=OFF \
  -DSDL2IMAGE_JPG=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_LBM=OFF -DSDL2IMAGE_PCX=OFF \
  -DSDL2IMAGE_PNM=OFF -DSDL2IMAGE_QOI=OFF -DSDL2IMAGE_SVG=OFF -DSDL2IMAGE_TGA=OFF \
  -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_XCF=OFF -DSDL2IMAGE_XPM=OFF \
  -DSDL2IMAGE_XV=OFF -DSDL2IMAGE_PNG=ON &
image=$!
cmake_lib libsdl2-mixer "${addon[@]}" -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_DEPS_SHARED=OFF \
  -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF \
  -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_MP3=ON -DSDL2MIXER_MP3_DRMP3=ON \
  -DSDL2MIXER_MP3_MPG123=OFF -DSDL2MIXER_WAVE=ON &
mixer=$!
cmake_lib libsdl2-ttf "${addon[@]}" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF \
  -DFREETYPE_INCLUDE_DIRS="$prefix/include/freetype2" \
  -DFREETYPE_LIBRARY="$prefix/lib/libfreetype.a" &
ttf=$!
wait $image && wait $mixer && wait $ttf
echo "build-web-deps: libraries ready in $prefix"
