# Build rules for resource scripts on the POSIX target, where fiorc compiles
# them (windres does on Windows). Included once from tools/fiorc; CMake
# functions are global, so src/ and tests/ call them directly.
#
#   fio_compile_resources(OUTPUT file.res SCRIPT file.rc [INCLUDE_DIRS dir...] [DEPENDS file...])
#     the compiled resource file, as LoadLibraryExA(..., LOAD_LIBRARY_AS_DATAFILE) reads it
#   fio_embed_resources(OUTPUT file.cpp SCRIPT file.rc [INCLUDE_DIRS dir...] [DEPENDS file...])
#     a source that carries the compiled resources into a module
#   fio_add_module(TARGET name SOURCES src... RESOURCES file.rc [INCLUDE_DIRS dir...]
#                  [DEPENDS file...])
#     a MODULE library linked to fiowin, without the "lib" prefix; the caller sets
#     OUTPUT_NAME and SUFFIX
#
# Included headers are tracked through fiorc's dependency file; DEPENDS adds
# further files to rebuild on.

function(_fio_run_fiorc)
  cmake_parse_arguments(ARG "EMBED" "OUTPUT;SCRIPT" "INCLUDE_DIRS;DEPENDS" ${ARGN})
  if(NOT ARG_OUTPUT OR NOT ARG_SCRIPT)
    message(FATAL_ERROR "fiorc rule needs OUTPUT and SCRIPT")
  endif()
  get_filename_component(output ${ARG_OUTPUT} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_BINARY_DIR})
  get_filename_component(script ${ARG_SCRIPT} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  set(flags)
  if(ARG_EMBED)
    list(APPEND flags --embed)
  endif()
  foreach(dir IN LISTS ARG_INCLUDE_DIRS)
    get_filename_component(dir ${dir} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND flags -I ${dir})
  endforeach()
  add_custom_command(
    OUTPUT ${output}
    COMMAND fiorc ${script} ${flags} -o ${output} --depfile ${output}.d
    DEPENDS fiorc ${script} ${ARG_DEPENDS}
    DEPFILE ${output}.d
    COMMENT "Compiling resources ${ARG_SCRIPT}"
    VERBATIM)
endfunction()

function(fio_compile_resources)
  _fio_run_fiorc(${ARGN})
endfunction()

function(fio_embed_resources)
  _fio_run_fiorc(EMBED ${ARGN})
endfunction()

function(fio_add_module)
  cmake_parse_arguments(ARG "" "TARGET;RESOURCES" "SOURCES;INCLUDE_DIRS;DEPENDS" ${ARGN})
  if(NOT ARG_TARGET OR NOT ARG_RESOURCES)
    message(FATAL_ERROR "fio_add_module needs TARGET and RESOURCES")
  endif()
  set(embedded ${CMAKE_CURRENT_BINARY_DIR}/${ARG_TARGET}_resources.cpp)
  fio_embed_resources(OUTPUT ${embedded} SCRIPT ${ARG_RESOURCES}
                      INCLUDE_DIRS ${ARG_INCLUDE_DIRS} DEPENDS ${ARG_DEPENDS})
  # module_entry.cpp comes last: its constructor must run after the module's
  # own static objects are constructed.
  add_library(${ARG_TARGET} MODULE ${ARG_SOURCES} ${embedded}
              ${CMAKE_SOURCE_DIR}/src/platform/posix/entry/module_entry.cpp)
  target_link_libraries(${ARG_TARGET} PRIVATE fiowin)
  set_target_properties(${ARG_TARGET} PROPERTIES PREFIX "")
endfunction()
