#!/usr/bin/env bash
# Builds the Windows target's own libraries into <build>/deps/mingw, once:
# libjpeg from Debian's own source package of libjpeg-turbo, fetched with
# the ordinary apt client through a source list kept in the build tree (the
# system's lists are left as they are), and built with the project's
# toolchain file.  Debian ships no libraries built for MinGW.  They are kept
# only for the toolchain file they were built with: another compiler, thread
# model or flag there builds them anew.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(mkdir -p "$1" && cd "$1" && pwd)
deps=$build/deps
prefix=$deps/mingw
toolchain=$root/cmake/mingw-i686.cmake
stamp=$prefix/toolchain.sha256
wanted=$(sha256sum <"$toolchain" | cut -d' ' -f1)
[ -f "$prefix/lib/libjpeg.a" ] && [ "$(cat "$stamp" 2>/dev/null)" = "$wanted" ] && exit 0
rm -rf "$prefix" "$deps/build-jpeg"

apt_dir=$deps/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$deps/src"
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg]" \
  "http://deb.debian.org/debian $codename main" >"$apt_dir/sources.list"
apt_options=(
  -o "Dir::Etc::SourceList=$apt_dir/sources.list"
  -o "Dir::Etc::SourceParts=$apt_dir/none"
  -o "Dir::State::Lists=$apt_dir/lists"
  -o "Dir::Cache=$apt_dir/cache"
)
# apt's download sandbox user cannot write into a build tree it does not own.
apt_options+=(-o "APT::Sandbox::User=$(id -un)")
echo "Fetching the source of libjpeg-turbo"
apt-get "${apt_options[@]}" -qq update
rm -rf "$deps/src"/libjpeg-turbo-*
(cd "$deps/src" && apt-get "${apt_options[@]}" -qq source libjpeg-turbo >/dev/null 2>&1)
source_dir=$(find "$deps/src" -maxdepth 1 -type d -name 'libjpeg-turbo-*' | head -1)
[ -n "$source_dir" ] || { echo "build-mingw-deps: no libjpeg-turbo source" >&2; exit 1; }

echo "Building libjpeg for i686-w64-mingw32"
cmake -S "$source_dir" -B "$deps/build-jpeg" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DCMAKE_C_FLAGS="-msse2 -mfpmath=sse" \
  -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF \
  -DWITH_JPEG8=OFF -Wno-dev >/dev/null
cmake --build "$deps/build-jpeg" --target install >/dev/null
echo "$wanted" >"$stamp"
