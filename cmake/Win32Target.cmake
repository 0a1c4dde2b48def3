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

# What the module needs of Windows: XP SP3 and later. Headers offer no later API,
# and the module's header says so.
add_compile_definitions(_WIN32_WINNT=0x0501 WINVER=0x0501)

# The module's runtime. It starts no threads, so it needs no thread runtime: the
# win32 thread model's libstdc++ and libgcc, found before the compiler's own, keep
# winpthread (a thread, an event and a Vista-only import per load) out of the
# host's process. The tests and fiohost keep the POSIX model's thread support.
function(fio_link_module_runtime target)
  target_link_directories(${target} BEFORE PRIVATE ${FIO_MODULE_RUNTIME_DIR})
  target_link_options(${target} PRIVATE -Wl,--major-subsystem-version,5,--minor-subsystem-version,1
                      -Wl,--major-os-version,5,--minor-os-version,1)
endfunction()
