#!/usr/bin/env bash
# Builds the libraries of the web build to WebAssembly from the Debian source
# packages that scripts/install-deps.sh fetched, and links OUT/prefix to them.
#
# They are built once per machine, into a cache outside the clone:
# ${XDG_CACHE_HOME:-$HOME/.cache}/quib/web-deps/KEY,
# KEY being a hash of this script, the source packages' versions and
# emscripten's version, so a second clone reuses them and a change to any of
# those builds them again. A lock lets one run at a time fill an entry (the
# others wait for it), and an entry is used only once it is complete; a run
# that stopped half-way leaves a stamp for each library it finished.
#
# usage: build-web-deps.sh OUT [JOBS]
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
out="$(mkdir -p "$1" && cd "$1" && pwd)"
jobs="${2:-2}"
sources="${QUIB_WEB_SOURCES:-$here/.deps-src}"
cache="${XDG_CACHE_HOME:-$HOME/.cache}/quib/web-deps"
export NODE_PATH=/usr/share/nodejs  # emcc's JavaScript optimizer needs Debian's acorn

# The cache entry: a hash of this script, the versions of the source packages
# built below (their .dsc files' names) and emscripten's version.
versions=()
for pkg in zlib libsdl2 box2d sqlite3 libpng1.6; do
  dsc=("$sources/$pkg"_*.dsc)
  [ -e "${dsc[0]}" ] || { echo "build-web-deps: no source of $pkg in $sources (run scripts/install-deps.sh)" >&2; exit 1; }
  versions+=("$(basename "${dsc[0]}")")
done
key="$({ cat "${BASH_SOURCE[0]}"; printf '%s\n' "${versions[@]}"; emcc -dumpversion; } | sha256sum | cut -c1-16)"
entry="$cache/$key"
prefix="$entry/prefix"
mkdir -p "$cache"

flags="-Oz -flto"
cmake_common=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix"
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix"
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" -DBUILD_SHARED_LIBS=OFF)

# The .dsc of a source package (each one was found above).
dsc_of() {
  local found=("$sources/$1"_*.dsc)
  echo "${found[0]}"
}

# Unpacks a source package with Debian's patches applied; prints its tree.
# Run as "$(unpack ...)", where set -e does not reach: a failure is
# returned, and a half-unpacked tree is never moved into place.
unpack() {
  local dsc name tree
  dsc="$(dsc_of "$1")"
  name="$(basename "$dsc" .dsc)"
  tree="$entry/src/$name"
  if [ ! -d "$tree" ]; then
    rm -rf "$tree.tmp"
    if ! dpkg-source --no-check -x "$dsc" "$tree.tmp" >/dev/null; then
      rm -rf "$tree.tmp"
      echo "build-web-deps: cannot unpack $name" >&2
      return 1
    fi
    mv "$tree.tmp" "$tree"
  fi
  echo "$tree"
}

stamp_of() { echo "$entry/stamps/$(basename "$(dsc_of "$1")" .dsc).done"; }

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
  # No threads in the page, nothing loads extensions, and what the save
  # (one small table, read and written by plain statements) never uses is
  # left out. The parser is generated with the same omissions.
  local omit="-DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DEFAULT_MEMSTATUS=0
    -DSQLITE_OMIT_DEPRECATED -DSQLITE_OMIT_PROGRESS_CALLBACK -DSQLITE_OMIT_SHARED_CACHE
    -DSQLITE_OMIT_AUTHORIZATION -DSQLITE_OMIT_COMPLETE -DSQLITE_OMIT_GET_TABLE -DSQLITE_OMIT_TRACE
    -DSQLITE_OMIT_UTF16 -DSQLITE_OMIT_JSON -DSQLITE_OMIT_EXPLAIN -DSQLITE_OMIT_INTROSPECTION_PRAGMAS
    -DSQLITE_OMIT_TCL_VARIABLE -DSQLITE_OMIT_VIRTUALTABLE -DSQLITE_OMIT_ANALYZE
    -DSQLITE_OMIT_AUTOVACUUM -DSQLITE_OMIT_INCRBLOB -DSQLITE_OMIT_REINDEX -DSQLITE_OMIT_VACUUM
    -DSQLITE_OMIT_WINDOWFUNC -DSQLITE_OMIT_DATETIME_FUNCS -DSQLITE_OMIT_DECLTYPE -DSQLITE_OMIT_WAL
    -DSQLITE_OMIT_TRIGGER -DSQLITE_OMIT_VIEW -DSQLITE_OMIT_FOREIGN_KEY -DSQLITE_OMIT_ALTERTABLE
    -DSQLITE_UNTESTABLE"
  (cd "$tree/_host" && ../configure --disable-tcl >/dev/null &&
    make -j"$jobs" sqlite3.c OPT_FEATURE_FLAGS="$(echo $omit)" >/dev/null) ||
    { echo "build-web-deps: cannot make the SQLite amalgamation" >&2; exit 1; }
  emcc $flags $omit -c "$tree/_host/sqlite3.c" -o "$tree/_host/sqlite3.o"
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

# Waits for each background build on its own, and ends the script naming the
# libraries that failed once all of them have stopped.
wait_for_all() {
  local failed=()
  while [ $# -gt 0 ]; do
    wait "$2" || failed+=("$1")
    shift 2
  done
  [ ${#failed[@]} -eq 0 ] || { echo "build-web-deps: cannot build ${failed[*]}" >&2; exit 1; }
}

link_prefix() {
  rm -rf "$out/prefix"
  ln -s "$prefix" "$out/prefix"
  echo "build-web-deps: libraries ready in $prefix"
}

[ -e "$entry/complete" ] && { link_prefix; exit 0; }
exec 9>"$entry.lock"
flock 9
[ -e "$entry/complete" ] && { link_prefix; exit 0; }

mkdir -p "$prefix/lib" "$entry/src" "$entry/stamps"
# zlib first: libpng (which decodes downloaded icons, as on the desktop) links it.
zlib_lib &
wait_for_all zlib $!
# The rest side by side.
# SDL's probe for the compiler's atomics links a test program, which can fail
# for reasons of its own on a busy machine; without them SDL's allocator
# recurses into its own lock. Emscripten always has them.
# Of SDL, only what the page uses: video with its WebGL renderer, events and
# timers (the browser plays the effects). No software renderer, YUV, RLE or
# converting blitters (every picture the game makes is RGBA already), and no
# audio, joystick, haptic, sensor, power, locale, URL, file-system or
# shared-object parts.
cmake_lib libsdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DHAVE_GCC_ATOMICS=1 \
  -DCMAKE_C_FLAGS="$flags -DSDL_LEAN_AND_MEAN=1" -DSDL_AUDIO=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF \
  -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF -DSDL_POWER=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF \
  -DSDL_FILESYSTEM=OFF -DSDL_LOADSO=OFF &
sdl=$!
cmake_lib box2d -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF -DBOX2D_BUILD_DOCS=OFF &
box2d=$!
sqlite_lib &
sqlite=$!
cmake_lib libpng1.6 -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
  -DPNG_HARDWARE_OPTIMIZATIONS=OFF -DZLIB_ROOT="$prefix" &
png=$!
wait_for_all libsdl2 $sdl box2d $box2d sqlite3 $sqlite libpng1.6 $png

# The unpacked sources and build trees are not needed any more.
rm -rf "$entry/src"
touch "$entry/complete"
link_prefix
