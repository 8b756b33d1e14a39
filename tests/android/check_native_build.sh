#!/bin/sh
# The phone's native build, checked here with the host's compiler: its CMake
# project configured over stand-ins of the third-party projects (which define
# the targets the real ones do), then the engine's phone sources compiled,
# less the ones only the NDK's headers compile. With `without LIB`, the
# stand-in of LIB is left out and the configure must fail.
# usage: check_native_build.sh SOURCE_DIR WORK_DIR JAVA_HOME [without LIB]
set -eu
src=$1 work=$2 java=$3
rm -rf "$work"
mkdir -p "$work"
cp -r "$src/tests/android/third_party" "$work/third_party"
if [ "${4:-}" = without ]; then rm -r "$work/third_party/$5"; fi
cmake -S "$src/proj.android/app/jni" -B "$work/build" -DQUIB_ANDROID_HOST_CHECK=ON \
  -DQUIB_THIRD_PARTY_DIR="$work/third_party" \
  -DCMAKE_CXX_FLAGS="-I$java/include -I$java/include/linux" \
  -DQUIB_PROMO_LIST_URL=https://promo.example -DQUIB_STORE_DETAILS_URL=https://store.example/ \
  -DQUIB_PACKAGE_PREFIX=com.example. -DQUIB_HOME_PAGE_URL=https://home.example/ \
  -DQUIB_MAKER_STORE_URL=https://maker.example/ -DQUIB_WEB_GAME_URL=https://web.example/index.html -DQUIB_HOST_CLASS_PATH=com/example/Host
if [ "${4:-}" = without ]; then exit 0; fi
cmake --build "$work/build" --target engine -j2
