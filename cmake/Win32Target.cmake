# The 32-bit Windows target: a module and programs that need nothing beyond the
# system's DLLs, and that two builds of one commit make byte for byte alike.
enable_language(RC)
# The processor: 32-bit x86 with SSE2, which also does the scalar floating
# point; zlib and libpng are built for the same (tools/cross-build-flags.sh).
add_compile_options(-msse2 -mfpmath=sse)
add_compile_definitions(NOMINMAX)
# No build path in the files: sources and build tree are named relative to themselves.
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=.)
add_link_options(-static -static-libgcc -static-libstdc++ -Wl,--no-insert-timestamp)
# The module is stripped as it ships; debug information would carry the builder's paths.
add_link_options($<$<CONFIG:Release>:-s>)
