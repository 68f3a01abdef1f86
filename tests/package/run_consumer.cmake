# cmake -P script: install, configure the consumer with find_package, build it, run it.
include(${CMAKE_CURRENT_LIST_DIR}/install_prefix.cmake)
set(prefix ${WORK_DIR}/prefix)
install_into(${prefix})
run_step(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/build -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
    "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${CXX_FLAGS}")
run_step(${CMAKE_COMMAND} --build ${WORK_DIR}/build)
run_step(${WORK_DIR}/build/consumer)
check_consumer_output("${last_output}")
# The consumer must have found the installed copy, not the build tree.
file(STRINGS ${WORK_DIR}/build/CMakeCache.txt dir_line REGEX "^Quelm6_DIR:")
if(NOT dir_line MATCHES "${prefix}")
    message(FATAL_ERROR "Quelm6 found outside the prefix: ${dir_line}")
endif()
