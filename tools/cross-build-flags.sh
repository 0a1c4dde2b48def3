# Sourced by the cross-build scripts: the compiler and flags of the libraries
# linked into the Windows target, the same processor as the module's own
# (cmake/Win32Target.cmake): a 32-bit x86 with SSE2, SSE2 also for scalar
# floating point.
target=i686-w64-mingw32
target_cflags=(-O2 -msse2 -mfpmath=sse -g0 -DNDEBUG)

# A library is built once into its prefix; again only when its flags change.
# stamp_matches PREFIX LIBRARY FLAGS...
stamp_matches() {
  local prefix=$1 library=$2
  shift 2
  [ -f "$prefix/$library" ] && [ -f "$prefix/LICENSE" ] && [ -f "$prefix/.source-version" ] &&
    [ -f "$prefix/.flags" ] &&
    [ "$(cat "$prefix/.flags")" = "$*" ]
}
# write_stamp PREFIX SOURCE_DIR FLAGS...: the version built, the newest one
# offered when that could not be downloaded (for the build's summary), the flags.
write_stamp() {
  local prefix=$1 source=$2
  shift 2
  dpkg-parsechangelog -l "$source/debian/changelog" -S Version >"$prefix/.source-version"
  rm -f "$prefix/.newest-version"
  if [ -f "$(dirname "$source")/.newest-version" ]; then
    cp "$(dirname "$source")/.newest-version" "$prefix/.newest-version"
  fi
  echo "$*" >"$prefix/.flags"
}
