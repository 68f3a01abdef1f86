# cmake -P script: install, configure the consumer, build it, run it.
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)

function(run_step)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "failed: ${ARGN}\n${out}\n${err}")
    endif()
    set(last_output "${out}" PARENT_SCOPE)
endfunction()

run_step(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
run_step(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/build -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
    "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${CXX_FLAGS}")
run_step(${CMAKE_COMMAND} --build ${WORK_DIR}/build)
run_step(${WORK_DIR}/build/consumer)
if(NOT last_output MATCHES "Subject: =\\?UTF-8\\?")
    message(FATAL_ERROR "unexpected consumer output: ${last_output}")
endif()
# The consumer must have found the installed copy, not the build tree.
file(STRINGS ${WORK_DIR}/build/CMakeCache.txt dir_line REGEX "^Quelm6_DIR:")
if(NOT dir_line MATCHES "${prefix}")
    message(FATAL_ERROR "Quelm6 found outside the prefix: ${dir_line}")
endif()
message(STATUS "consumer ran: ${last_output}")
