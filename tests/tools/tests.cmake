# Tests of the quelm command-line program, run as a user would run it.
if(NOT TARGET quelm)
    return()
endif()
set(QUELM_SAMPLES ${PROJECT_SOURCE_DIR}/samples)

# quelm_tool_test(NAME RC [STDOUT regex] [STDERR regex] [STDERR_LINES n] [INPUT file] ARGS ...)
function(quelm_tool_test name rc)
    cmake_parse_arguments(T "" "STDOUT;STDERR;STDERR_LINES;INPUT" "ARGS" ${ARGN})
    # Lists cannot pass through add_test intact: join the arguments with "|".
    string(REPLACE ";" "|" args "${T_ARGS}")
    set(defs -DTOOL=$<TARGET_FILE:quelm> "-DARGS=${args}" -DEXPECT_RC=${rc})
    if(DEFINED T_STDOUT)
        list(APPEND defs "-DSTDOUT_REGEX=${T_STDOUT}")
    endif()
    if(DEFINED T_STDERR)
        list(APPEND defs "-DSTDERR_REGEX=${T_STDERR}")
    endif()
    if(DEFINED T_STDERR_LINES)
        list(APPEND defs -DSTDERR_LINES=${T_STDERR_LINES})
    endif()
    if(DEFINED T_INPUT)
        list(APPEND defs -DINPUT_FILE=${T_INPUT})
    endif()
    add_test(NAME tool_${name} COMMAND ${CMAKE_COMMAND} ${defs} -P ${CMAKE_CURRENT_LIST_DIR}/run_tool.cmake)
endfunction()

quelm_tool_test(help 0 STDOUT "headers FILE" ARGS --help)
quelm_tool_test(no_command 2 STDERR "Usage: quelm" ARGS "")
quelm_tool_test(unknown_command 2 STDERR_LINES 1 ARGS frobnicate x)
quelm_tool_test(headers_sample 0
    STDOUT "^From: Jürgen Müller <juergen.mueller@example.org>\nTo: [^\n]*\nCc: [^\n]*\nSubject: Grüße aus Köln and a plan for next week\nDate: "
    ARGS headers ${QUELM_SAMPLES}/simple.eml)
quelm_tool_test(headers_stdin 0 STDOUT "\nSubject: Grüße aus Köln" INPUT ${QUELM_SAMPLES}/simple.eml ARGS headers -)
quelm_tool_test(headers_missing_file 2 STDERR "^quelm: cannot read [^\n]*no-such-file" STDERR_LINES 1
    ARGS headers ${QUELM_SAMPLES}/no-such-file.eml)
quelm_tool_test(headers_wrong_arguments 2 STDERR_LINES 1 ARGS headers)
quelm_tool_test(headers_crlf 0 STDOUT "^From: Jürgen Müller <juergen.mueller@example.org>\nTo: [^\r]*\nCc: [^\r]*\nSubject: Grüße aus Köln and a plan for next week\n"
    ARGS headers ${QUELM_SAMPLES}/simple-crlf.eml)
