# The tests for 32-bit Windows, run under Wine: GoogleTest is built from
# Debian's sources with the cross compiler, and each test program runs as one
# test, since starting Wine for every test case would take the run's time.
set(FIO_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${FIO_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

# Replaces GoogleTest's discovery, which would start Wine once per test case.
# A program that loads the module shares the prefix's settings file, which the
# module writes when it is unloaded, so such programs run one at a time.
# The launcher (tools/wine-run.sh) stops a program after FIO_WINE_TIME_LIMIT
# seconds and reports the prefix's state; ctest's own limit comes later, so
# that the report is complete before it could cut it short.
set(FIO_WINE_TIME_LIMIT 300)
set(FIO_WINE_TEST_TIMEOUT 600)
function(gtest_discover_tests target)
  add_test(NAME ${target} COMMAND ${target})
  set_tests_properties(${target} PROPERTIES TIMEOUT ${FIO_WINE_TEST_TIMEOUT}
                       ENVIRONMENT FIO_WINE_TIME_LIMIT=${FIO_WINE_TIME_LIMIT})
  get_target_property(dependencies ${target} MANUALLY_ADDED_DEPENDENCIES)
  if(PNG32 IN_LIST dependencies)
    set_tests_properties(${target} PROPERTIES RESOURCE_LOCK windows_settings)
  endif()
endfunction()

# g++ 12 for 32-bit targets reports an overlap that cannot happen inside
# libstdc++'s inlined string concatenation ("text" + std::string) at -O2.
add_compile_options(-Wno-restrict)
