# cmake -P script: on a terminal, a run longer than a second shows its
# progress on standard error; through a pipe it shows none. An mbox that
# arrives slowly on standard input makes the run long: the first message,
# a pause, the rest. TOOL, MBOX (the mbox file), FIRST (the size of its first
# message). Skipped without script(1) to give it a terminal.
find_program(SCRIPT script)
find_program(SH sh)
if(NOT SCRIPT OR NOT SH)
    message("script(1) not found: skipped")
    return()
endif()
set(slow "(head -c ${FIRST} '${MBOX}'; sleep 1.5; tail -c +$((${FIRST} + 1)) '${MBOX}')")
execute_process(COMMAND ${SCRIPT} -qec "${slow} | '${TOOL}' check -" /dev/null
    RESULT_VARIABLE rc OUTPUT_VARIABLE terminal ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "exit status ${rc} on a terminal:\n${terminal}\n${err}")
endif()
if(NOT terminal MATCHES "\rquelm: messages: [0-9]+ \\([0-9.]+ s\\)")
    message(FATAL_ERROR "no progress line on a terminal:\n${terminal}")
endif()
if(NOT terminal MATCHES "-@833: ok")
    message(FATAL_ERROR "the run did not finish:\n${terminal}")
endif()
execute_process(COMMAND ${SH} -c "${slow} | '${TOOL}' check -"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE piped)
if(NOT rc EQUAL 0 OR NOT piped STREQUAL "")
    message(FATAL_ERROR "exit status ${rc} through a pipe, standard error:\n${piped}")
endif()
