# cmake -P script: install, then compile and link the consumer with nothing but
# the flags pkg-config gives for Quelm6, as a Makefile, qmake or Meson user would.
include(${CMAKE_CURRENT_LIST_DIR}/install_prefix.cmake)
# Installed, then moved: the .pc file must find its prefix from where it lies.
set(prefix ${WORK_DIR}/prefix)
set(moved ${WORK_DIR}/moved/prefix)
install_into(${prefix})
file(MAKE_DIRECTORY ${WORK_DIR}/moved)
file(RENAME ${prefix} ${moved})
file(GLOB_RECURSE pc_files ${moved}/*/Quelm6.pc)
list(LENGTH pc_files n)
if(NOT n EQUAL 1)
    message(FATAL_ERROR "expected one installed Quelm6.pc, found: ${pc_files}")
endif()
get_filename_component(pc_dir ${pc_files} DIRECTORY)
# Qt's own .pc file stays found on the system path.
set(pkg_config ${CMAKE_COMMAND} -E env "PKG_CONFIG_PATH=${pc_dir}" ${PKG_CONFIG})

run_step(${pkg_config} --modversion Quelm6)
if(NOT last_output STREQUAL "${PROJECT_VERSION}\n")
    message(FATAL_ERROR "pkg-config version ${last_output}, expected ${PROJECT_VERSION}")
endif()
run_step(${pkg_config} --variable=libdir Quelm6)
string(STRIP "${last_output}" libdir)
if(NOT EXISTS ${libdir}/libQuelm6.so)
    message(FATAL_ERROR "pkg-config libdir ${libdir} holds no libQuelm6.so")
endif()
run_step(${pkg_config} --cflags --libs Quelm6)
separate_arguments(flags UNIX_COMMAND "${last_output}")
separate_arguments(extra UNIX_COMMAND "${CXX_FLAGS}")
# Qt built for reduced relocations wants position-independent callers.
run_step(${CXX_COMPILER} -std=c++17 -fPIC ${extra} ${SOURCE_DIR}/main.cpp ${flags}
    "-Wl,-rpath,${libdir}" -o ${WORK_DIR}/consumer)
run_step(${WORK_DIR}/consumer)
check_consumer_output("${last_output}")
