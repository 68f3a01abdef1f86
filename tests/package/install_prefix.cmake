# Shared by the packaging scripts: run a step or fail with its output, and
# install the build tree into a fresh prefix under WORK_DIR.
function(run_step)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}\n${err}")
    endif()
    set(last_output "${out}" PARENT_SCOPE)
endfunction()

function(install_into prefix)
    file(REMOVE_RECURSE ${WORK_DIR})
    run_step(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
endfunction()

# The consumer prints the library's run-time version last; it must be this build's.
function(check_consumer_output out)
    if(NOT out MATCHES "Subject: =\\?UTF-8\\?")
        message(FATAL_ERROR "unexpected consumer output: ${out}")
    endif()
    if(NOT out MATCHES "\nQuelm ${PROJECT_VERSION}\n$")
        message(FATAL_ERROR "consumer did not report version ${PROJECT_VERSION}: ${out}")
    endif()
endfunction()
