#!/usr/bin/env bash
# Fetches the sources of the browser build's libraries from Debian's source packages and builds
# them once with Emscripten into build/web-deps/prefix (kept between runs: delete it to rebuild).
# Emscripten's own ports download at build time, which an offline machine cannot.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD/build/web-deps
prefix=$root/prefix
src=$root/src
mkdir -p "$root" "$src" "$prefix"
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 4 ] && jobs=4

step() { echo "web-deps: $*" >&2; }

# An apt configuration private to this build: one deb-src line, its own lists and cache, so the
# machine's own sources stay as they are. The suite is named: the security suite answers 404
# for some of these sources.
apt=$root/apt
mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/parts"
mirror=$(grep -hoE 'https?://[^ ]*/debian/?( |$)' /etc/apt/sources.list.d/*.sources /etc/apt/sources.list 2>/dev/null | head -1 | tr -d ' ' || true)
mirror=${mirror:-http://deb.debian.org/debian}
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] ${mirror%/} bookworm main" > "$apt/sources.list"
cat > "$apt/apt.conf" <<CONF
Dir::Etc::sourcelist "$apt/sources.list";
Dir::Etc::sourceparts "$apt/parts";
Dir::State::Lists "$apt/lists";
Dir::Cache "$apt/cache";
APT::Sandbox::User "root";
CONF
export APT_CONFIG=$apt/apt.conf
if [ ! -f "$apt/.updated" ]; then
  step "reading the source index"
  apt-get update -qq
  touch "$apt/.updated"
fi

fetch() {  # fetch NAME DIRGLOB: unpacks the bookworm source package NAME into $src
  if ! compgen -G "$src/$2" >/dev/null; then
    step "fetching the $1 sources"
    (cd "$src" && apt-get source -qq "$1/bookworm" >/dev/null)
  fi
  compgen -G "$src/$2" | head -1
}
sdl=$(fetch libsdl2 'libsdl2-2*/')
bullet=$(fetch bullet 'bullet-3*/')
imgui=$(fetch imgui 'imgui-1*/')
sqlite=$(fetch sqlite3 'sqlite3-3*/')
zlib=$(fetch zlib 'zlib-1*/')
gtest=$(fetch googletest 'googletest-1*/')

cm=(emcmake cmake -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix"
  -DCMAKE_FIND_ROOT_PATH="$prefix")

if [ ! -f "$prefix/lib/libz.a" ]; then
  step "building zlib"
  mkdir -p "$root/build-zlib" "$prefix/lib" "$prefix/include"
  cp "$zlib/zconf.h.in" "$root/build-zlib/zconf.h"
  for c in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate \
    inftrees trees uncompr zutil; do
    emcc -O2 -DHAVE_UNISTD_H -DHAVE_STDARG_H -I"$root/build-zlib" -c "$zlib/$c.c" -o "$root/build-zlib/$c.o" >>"$root/zlib.log" 2>&1
  done
  emar rcs "$prefix/lib/libz.a" "$root"/build-zlib/*.o
  cp "$zlib/zlib.h" "$root/build-zlib/zconf.h" "$prefix/include/"
fi

if [ ! -f "$prefix/lib/libsqlite3.a" ]; then
  step "building SQLite (the amalgamation is generated with tclsh)"
  mkdir -p "$root/build-sqlite"
  (cd "$root/build-sqlite" && [ -f sqlite3.c ] || { "$sqlite/configure" >"$root/sqlite.log" 2>&1 &&
    make sqlite3.c >>"$root/sqlite.log" 2>&1; })
  emcc -O2 -c "$root/build-sqlite/sqlite3.c" -o "$root/build-sqlite/sqlite3.o" \
    -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION >>"$root/sqlite.log" 2>&1
  emar rcs "$prefix/lib/libsqlite3.a" "$root/build-sqlite/sqlite3.o"
  cp "$root/build-sqlite/sqlite3.h" "$prefix/include/"
fi

# Bullet twice: the page runs on one thread; the engine's unit tests post from a second one, and
# wasm objects with and without threads do not link together.
for mt in "" -mt; do
  if [ ! -f "$prefix/lib$mt/libBulletDynamics.a" ]; then
    step "building Bullet${mt:+ (threads)}"
    flags=""
    [ -n "$mt" ] && flags="-pthread"
    "${cm[@]}" -S "$bullet" -B "$root/build-bullet$mt" -DBUILD_SHARED_LIBS=OFF \
      -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_EXTRAS=OFF \
      -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF -DINSTALL_LIBS=ON -DUSE_DOUBLE_PRECISION=OFF \
      -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_INSTALL_PREFIX="$prefix$mt" >"$root/bullet$mt.log" 2>&1
    cmake --build "$root/build-bullet$mt" -j "$jobs" >>"$root/bullet$mt.log" 2>&1
    cmake --install "$root/build-bullet$mt" >>"$root/bullet$mt.log" 2>&1
    if [ -n "$mt" ]; then
      mkdir -p "$prefix/lib-mt"
      cp "$prefix$mt"/lib/lib{BulletDynamics,BulletCollision,LinearMath}.a "$prefix/lib-mt/"
      rm -rf "$prefix$mt"
    fi
  fi
done

if [ ! -f "$prefix/lib/libSDL2.a" ]; then
  step "building SDL2 (its configure takes about three minutes)"
  "${cm[@]}" -S "$sdl" -B "$root/build-sdl" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
    >"$root/sdl.log" 2>&1
  cmake --build "$root/build-sdl" -j "$jobs" >>"$root/sdl.log" 2>&1
  cmake --install "$root/build-sdl" >>"$root/sdl.log" 2>&1
fi

if [ ! -f "$prefix/lib-mt/libgtest.a" ]; then
  step "building GoogleTest (threads)"
  "${cm[@]}" -S "$gtest" -B "$root/build-gtest" -DBUILD_GMOCK=OFF -DINSTALL_GTEST=OFF \
    -DCMAKE_CXX_FLAGS=-pthread >"$root/gtest.log" 2>&1
  cmake --build "$root/build-gtest" -j "$jobs" >>"$root/gtest.log" 2>&1
  mkdir -p "$prefix/lib-mt"
  cp "$root"/build-gtest/lib/libgtest*.a "$prefix/lib-mt/"
  cp -r "$gtest/googletest/include/gtest" "$prefix/include/"
fi

# nlohmann-json is header-only: Debian's own headers, copied so no host header path is searched.
[ -d "$prefix/include/nlohmann" ] || cp -r /usr/include/nlohmann "$prefix/include/"

# Dear ImGui is compiled with the game (its sources and the SDL backends are copied as they are).
step "copying Dear ImGui"
mkdir -p "$prefix/imgui"
cp "$imgui"/*.cpp "$imgui"/*.h "$prefix/imgui/"
cp "$imgui"/backends/imgui_impl_sdl.* "$imgui"/backends/imgui_impl_sdlrenderer.* "$prefix/imgui/"

step "ready: $prefix"
