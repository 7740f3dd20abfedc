#!/usr/bin/env bash
# The browser build's libraries (SDL2, Bullet, SQLite, zlib, GoogleTest, Dear ImGui), from
# Debian's source packages, built with Emscripten:
#   scripts/web-deps.sh fetch   fetch the sources: the only step that needs the network
#                               (scripts/deps.sh web runs it)
#   scripts/web-deps.sh         build them, offline, into build/web-deps/prefix
# Both are done once a machine: the sources and the builds live in a cache shared by every clone
# (HILO_CACHE, default ~/.cache/hilo), a build keyed by this script, the Emscripten and
# nlohmann-json packages' versions and the sources' versions, and build/web-deps/prefix links to
# it. A build is used only once it completed; delete the cache to rebuild. Emscripten's own
# ports are not used: they download at build time.
set -euo pipefail
cd "$(dirname "$0")/.."
home=~  # the passwd entry's home where HOME is unset
cache=${HILO_CACHE:-${XDG_CACHE_HOME:-$home/.cache}/hilo}/web-deps
src=$cache/src
mkdir -p "$src"
step() { echo "web-deps: $*" >&2; }

# Each source package and the folder it unpacks to.
declare -A dir_of=([libsdl2]='libsdl2-2*/' [bullet]='bullet-3*/' [imgui]='imgui-1*/'
  [sqlite3]='sqlite3-3*/' [zlib]='zlib-1*/' [googletest]='googletest-1*/')
unpacked() { [ -f "$src/.$1.ok" ] && compgen -G "$src/${dir_of[$1]}" | head -1; }

exec 9>"$cache/.lock"
flock 9

fetch() {
  local name missing=()
  for name in "${!dir_of[@]}"; do
    unpacked "$name" >/dev/null || missing+=("$name")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  # An apt configuration of its own: one deb-src line, its own lists and cache, so the machine's
  # own sources stay as they are. The suite is named: the security suite answers 404 for some.
  local apt=$cache/apt mirror
  mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/parts"
  mirror=$(grep -hoE 'https?://[^ ]*/debian/?( |$)' /etc/apt/sources.list.d/*.sources \
    /etc/apt/sources.list 2>/dev/null | head -1 | tr -d ' ' || true)
  mirror=${mirror:-http://deb.debian.org/debian}
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] ${mirror%/} bookworm main" \
    >"$apt/sources.list"
  cat >"$apt/apt.conf" <<CONF
Dir::Etc::sourcelist "$apt/sources.list";
Dir::Etc::sourceparts "$apt/parts";
Dir::State::Lists "$apt/lists";
Dir::Cache "$apt/cache";
APT::Sandbox::User "root";
CONF
  export APT_CONFIG=$apt/apt.conf
  step "reading the source index"
  apt-get update -qq
  for name in "${missing[@]}"; do
    step "fetching the $name sources"
    # Unpacked aside and moved in whole, so an interrupted fetch leaves nothing half there.
    local tmp=$src/.tmp-$name
    rm -rf "$tmp" && mkdir -p "$tmp"
    (cd "$tmp" && apt-get source -qq "$name/bookworm" >/dev/null)
    rm -rf "$src"/${dir_of[$name]} "$src/${name}_"*
    (cd "$tmp" && ls ./*.dsc) >"$tmp.dsc"
    mv "$tmp"/* "$src/"
    rmdir "$tmp"
    mv "$tmp.dsc" "$src/.$name.ok"
  done
}

if [ "${1:-}" = "fetch" ]; then
  fetch
  exit 0
fi

for name in "${!dir_of[@]}"; do
  unpacked "$name" >/dev/null || { echo "web-deps: no $name sources; run scripts/deps.sh web" >&2; exit 1; }
done
command -v emcc >/dev/null || { echo "web-deps: no emcc; run scripts/deps.sh web" >&2; exit 1; }
sdl=$(unpacked libsdl2)
bullet=$(unpacked bullet)
imgui=$(unpacked imgui)
sqlite=$(unpacked sqlite3)
zlib=$(unpacked zlib)
gtest=$(unpacked googletest)

key=$({
  cat scripts/web-deps.sh
  dpkg-query -W -f='${Package} ${Version}\n' emscripten nlohmann-json3-dev
  for name in "${!dir_of[@]}"; do echo "$name $(cat "$src/.$name.ok")"; done | sort
} | sha256sum | cut -c1-16)
root=$cache/$key
prefix=$root/prefix
link=build/web-deps/prefix

use() {
  mkdir -p build/web-deps
  if [ -e "$link" ] && [ ! -L "$link" ]; then
    step "build/web-deps/prefix is a folder of its own: used as it is (delete it to use the cache)"
  else
    ln -sfn "$prefix" "$link"
    step "ready: $link -> $prefix"
  fi
}
if [ -f "$root/.complete" ]; then
  use
  exit 0
fi

# What an interrupted or failed build left (no build is running: this one holds the lock).
for d in "$cache"/*/; do
  [ -f "$d/.complete" ] || [ "$d" = "$src/" ] || [ "$d" = "$cache/apt/" ] || rm -rf "$d"
done
mkdir -p "$prefix/lib" "$prefix/lib-mt" "$prefix/include" "$prefix/imgui"
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 4 ] && jobs=4
export EMCC_SKIP_SANITY_CHECK=1
cm=(emcmake cmake -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix"
  -DCMAKE_FIND_ROOT_PATH="$prefix")

# Compiles C sources with emcc, a few at a time, into one static library:
#   emcc_lib LIBRARY OBJECT_DIR FLAGS... -- SOURCES...
emcc_lib() {
  local lib=$1 out=$2 flags=()
  shift 2
  while [ "$1" != "--" ]; do flags+=("$1") && shift; done
  shift
  mkdir -p "$out"
  printf '%s\n' "$@" | xargs -P "$jobs" -I{} sh -c \
    'f=$1; shift; exec emcc "$@" -c "$f" -o "$0/$(printf %s "$f" | md5sum | cut -c1-12).o"' \
    "$out" {} "${flags[@]}"
  emar rcs "$lib" "$out"/*.o
}

build_zlib() {
  local c files=()
  mkdir -p "$root/zlib-include"
  cp "$zlib/zconf.h.in" "$root/zlib-include/zconf.h"
  for c in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate \
    inftrees trees uncompr zutil; do files+=("$zlib/$c.c"); done
  emcc_lib "$prefix/lib/libz.a" "$root/build-zlib" -O2 -DHAVE_UNISTD_H -DHAVE_STDARG_H \
    -I"$root/zlib-include" -- "${files[@]}"
  cp "$zlib/zlib.h" "$root/zlib-include/zconf.h" "$prefix/include/"
}

build_sqlite() {  # the amalgamation is generated with tclsh
  mkdir -p "$root/build-sqlite"
  (cd "$root/build-sqlite" && "$sqlite/configure" && make sqlite3.c)
  emcc -O2 -c "$root/build-sqlite/sqlite3.c" -o "$root/build-sqlite/sqlite3.o" \
    -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION
  emar rcs "$prefix/lib/libsqlite3.a" "$root/build-sqlite/sqlite3.o"
  cp "$root/build-sqlite/sqlite3.h" "$prefix/include/"
}

# Bullet twice: the page runs on one thread; the engine's unit tests post from a second one, and
# wasm objects with and without threads do not link together.
build_bullet() {
  local mt=$1 flags=""
  [ -n "$mt" ] && flags="-pthread"
  "${cm[@]}" -S "$bullet" -B "$root/build-bullet$mt" -DBUILD_SHARED_LIBS=OFF \
    -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_EXTRAS=OFF \
    -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF -DINSTALL_LIBS=ON -DUSE_DOUBLE_PRECISION=OFF \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_INSTALL_PREFIX="$prefix$mt"
  cmake --build "$root/build-bullet$mt" -j "$jobs"
  cmake --install "$root/build-bullet$mt"
  if [ -n "$mt" ]; then
    cp "$prefix$mt"/lib/lib{BulletDynamics,BulletCollision,LinearMath}.a "$prefix/lib-mt/"
    rm -rf "$prefix$mt"
  fi
}

# SDL2 without its configure (three minutes of probing emcc, one check at a time): its own
# configuration header for Emscripten, SDL_config_emscripten.h, which SDL_config.h picks, and
# the sources of the subsystems and drivers that header turns on. Every driver source is guarded
# by its own setting, so a listed driver the header leaves off compiles to nothing.
build_sdl() {
  local d dirs=(. atomic audio audio/disk audio/dummy audio/emscripten cpuinfo dynapi events file
    filesystem/emscripten haptic haptic/dummy hidapi joystick joystick/emscripten joystick/virtual
    libm loadso/dlopen loadso/dummy locale locale/emscripten misc misc/emscripten power
    power/emscripten render render/opengles2 render/software sensor sensor/dummy stdlib thread
    thread/generic timer timer/unix video video/dummy video/emscripten video/offscreen
    video/yuv2rgb) files=()
  for d in "${dirs[@]}"; do files+=("$sdl/src/$d"/*.c); done
  local major minor micro
  read -r major minor micro < <(sed -n \
    's/^#define SDL_\(MAJOR_VERSION\|MINOR_VERSION\|PATCHLEVEL\) *\([0-9]*\).*/\2/p' \
    "$sdl/include/SDL_version.h" | paste -sd' ')
  emcc_lib "$prefix/lib/libSDL2.a" "$root/build-sdl" -O3 -DNDEBUG -DSDL_STATIC_LIB \
    -fno-strict-aliasing -fvisibility=hidden -idirafter "$sdl/src/video/khronos" -I"$sdl/include" \
    -DSDL_BUILD_MAJOR_VERSION="$major" -DSDL_BUILD_MINOR_VERSION="$minor" \
    -DSDL_BUILD_MICRO_VERSION="$micro" -- "${files[@]}"
  mkdir -p "$prefix/include/SDL2"
  cp "$sdl"/include/*.h "$prefix/include/SDL2/"
}

build_gtest() {
  "${cm[@]}" -S "$gtest" -B "$root/build-gtest" -DBUILD_GMOCK=OFF -DINSTALL_GTEST=OFF \
    -DCMAKE_CXX_FLAGS=-pthread
  cmake --build "$root/build-gtest" -j "$jobs"
  cp "$root"/build-gtest/lib/libgtest*.a "$prefix/lib-mt/"
  cp -r "$gtest/googletest/include/gtest" "$prefix/include/"
}

# The libraries do not depend on each other: they build side by side, each with its own log.
step "building SDL2, Bullet (twice), SQLite, zlib and GoogleTest into $root (logs there)"
start=$(date +%s)
declare -A pid_of=()
for lib in zlib sqlite bullet bullet-mt sdl gtest; do
  case "$lib" in
    bullet) build_bullet "" ;;
    bullet-mt) build_bullet -mt ;;
    *) "build_$lib" ;;
  esac >"$root/$lib.log" 2>&1 &
  pid_of[$lib]=$!
done
failed=()
for lib in "${!pid_of[@]}"; do
  wait "${pid_of[$lib]}" || failed+=("$lib")
done
if [ ${#failed[@]} -gt 0 ]; then
  for lib in "${failed[@]}"; do
    echo "web-deps: building $lib failed; the end of $root/$lib.log:" >&2
    tail -n 20 "$root/$lib.log" >&2
  done
  exit 1
fi

# nlohmann-json is header-only: Debian's own headers, copied so no host header path is searched.
cp -r /usr/include/nlohmann "$prefix/include/"
# Dear ImGui is compiled with the game (its sources and the SDL backends are copied as they are).
cp "$imgui"/*.cpp "$imgui"/*.h "$prefix/imgui/"
cp "$imgui"/backends/imgui_impl_sdl.* "$imgui"/backends/imgui_impl_sdlrenderer.* "$prefix/imgui/"
rm -rf "$root"/build-* "$root/zlib-include"
touch "$root/.complete"
step "built in $(($(date +%s) - start)) s"
use
