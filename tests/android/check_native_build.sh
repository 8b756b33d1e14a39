#!/bin/sh
# The phone's native build, checked here with the host's compiler: its CMake
# project configured over stand-ins of the third-party projects (which define
# the targets the real ones do), then the engine's phone sources compiled,
# less the ones only the NDK's headers compile. With `without LIB SAYS`,
# the stand-in of LIB is left out and the configure must fail saying SAYS,
# so that a failure for any other reason fails the check.
# usage: check_native_build.sh SOURCE_DIR WORK_DIR JAVA_HOME [without LIB SAYS]
set -eu
src=$1 work=$2 java=$3
rm -rf "$work"
mkdir -p "$work"
cp -r "$src/tests/android/third_party" "$work/third_party"
if [ "${4:-}" = without ]; then rm -r "$work/third_party/$5"; fi
configure() {
cmake -S "$src/programs/android/app/jni" -B "$work/build" -DQUIB_ANDROID_HOST_CHECK=ON \
  -DQUIB_THIRD_PARTY_DIR="$work/third_party" \
  -DCMAKE_CXX_FLAGS="-I$java/include -I$java/include/linux" \
  -DQUIB_PROMO_LIST_URL=https://promo.example -DQUIB_STORE_DETAILS_URL=https://store.example/ \
  -DQUIB_PACKAGE_PREFIX=com.example. -DQUIB_HOME_PAGE_URL=https://home.example/ \
  -DQUIB_MAKER_STORE_URL=https://maker.example/ -DQUIB_WEB_GAME_URL=https://web.example/index.html -DQUIB_HOST_CLASS_PATH=com/example/Host
}
if [ "${4:-}" = without ]; then
  if configure >"$work/configure.log" 2>&1; then
    echo "check_native_build: the configure went through without $5" >&2
    exit 1
  fi
  if ! tr '\n' ' ' <"$work/configure.log" | grep -q -- "$6"; then
    cat "$work/configure.log" >&2
    echo "check_native_build: the configure failed, but not saying '$6'" >&2
    exit 1
  fi
  exit 0
fi
configure
cmake --build "$work/build" --target engine -j2
