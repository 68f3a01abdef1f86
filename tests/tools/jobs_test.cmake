# cmake -P script: a command run on several threads prints what it prints on
# one, in the same order.  TOOL, CMD (the command), ARGS (|-separated), JOBS,
# LINES (expected number of lines on standard output; empty: any but none).
string(REPLACE "|" ";" ARGS "${ARGS}")
execute_process(COMMAND ${TOOL} ${CMD} ${ARGS} RESULT_VARIABLE rc1 OUTPUT_VARIABLE out1 ERROR_VARIABLE err1)
execute_process(COMMAND ${TOOL} ${CMD} -j ${JOBS} ${ARGS} RESULT_VARIABLE rcn OUTPUT_VARIABLE outn ERROR_VARIABLE errn)
if(NOT rc1 EQUAL 0 OR NOT rcn EQUAL 0)
    message(FATAL_ERROR "exit status ${rc1} and ${rcn}:\n${err1}\n${errn}")
endif()
string(REGEX MATCHALL "\n" newlines "${out1}")
list(LENGTH newlines n)
if((LINES AND NOT n EQUAL LINES) OR n EQUAL 0)
    message(FATAL_ERROR "expected ${LINES} lines, got ${n}")
endif()
if(NOT out1 STREQUAL outn)
    message(FATAL_ERROR "output on ${JOBS} threads differs from the output on one")
endif()
