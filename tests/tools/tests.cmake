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

quelm_tool_test(tree_attachments 0
    STDOUT "^signed: no, encrypted: no, attachments: yes, invitation: no\nroot multipart/mixed[^\n]*\n  1 multipart/alternative[^\n]*\n    1\\.1 text/plain charset=utf-8 encoding=quoted-printable size=[0-9]+ \\[main body\\]\n    1\\.2 text/html charset=utf-8 encoding=quoted-printable size=[0-9]+\n  2 text/csv charset=[^ ]+ encoding=base64 disposition=attachment filename=\"report\\.csv\" size=104 \\[attachment\\]\n  3 image/png encoding=base64 disposition=attachment filename=\"photo été\\.png\" size=[0-9]+ \\[attachment\\]\n$"
    ARGS tree ${QUELM_SAMPLES}/attachments.eml)
quelm_tool_test(tree_forwarded 0
    STDOUT "^signed: no, encrypted: no, attachments: yes, invitation: no\n.*\n  2 message/rfc822 disposition=inline \\[attachment\\]\n    2\\.1 text/plain charset=iso-8859-1 encoding=quoted-printable size=[0-9]+ subject=\"Lunch\\?\" from=\"Bob Example <bob@example\\.com>\"\n$"
    ARGS tree ${QUELM_SAMPLES}/forwarded.eml)
quelm_tool_test(tree_signed 0
    STDOUT "^signed: yes, encrypted: no, attachments: no, invitation: no\n.*smime\\.p7s\" size=[0-9]+\n$"
    ARGS tree ${QUELM_SAMPLES}/signed.eml)
quelm_tool_test(tree_invitation 0
    STDOUT "^signed: no, encrypted: no, attachments: no, invitation: yes\n.*  2 text/calendar charset=utf-8 size=[0-9]+\n$"
    ARGS tree ${QUELM_SAMPLES}/invitation.eml)
quelm_tool_test(tree_uuencoded_files 0
    STDOUT "filename=\"figures\\.csv\" size=104 \\[attachment\\]\n.*filename=\"notes\\.txt\" size=55 \\[attachment\\]\n"
    ARGS tree ${QUELM_SAMPLES}/uuencoded.eml)
quelm_tool_test(tree_yenc 0 STDOUT "filename=\"table\\.bin\" size=768 \\[attachment\\]\n" ARGS tree ${QUELM_SAMPLES}/yenc.eml)
quelm_tool_test(tree_crlf 0 STDOUT "\nroot text/plain charset=utf-8 encoding=8bit size=[0-9]+ \\[main body\\]\n$"
    ARGS tree ${QUELM_SAMPLES}/simple-crlf.eml)
quelm_tool_test(cat_base64 0 STDOUT "^Quarterly figures\n\nRegion,Units,Revenue\n"
    ARGS cat ${QUELM_SAMPLES}/attachments.eml 2)
quelm_tool_test(cat_text 0 STDOUT "^Hi Bob,\n\nthe résumé and"
    ARGS cat --text ${QUELM_SAMPLES}/attachments.eml 1.1)
quelm_tool_test(cat_latin1_text 0 STDOUT "the café at one" ARGS cat --text ${QUELM_SAMPLES}/forwarded.eml 2.1)
quelm_tool_test(cat_no_such_part 2 STDERR "no part at 7" STDERR_LINES 1 ARGS cat ${QUELM_SAMPLES}/attachments.eml 7)
quelm_tool_test(cat_bad_position 2 STDERR_LINES 1 ARGS cat ${QUELM_SAMPLES}/attachments.eml 1..2)
quelm_tool_test(check_samples 0 STDOUT "attachments\\.eml: ok\n.*uuencoded\\.eml: ok\n.*yenc\\.eml: ok\n"
    ARGS check ${QUELM_SAMPLES}/attachments.eml ${QUELM_SAMPLES}/forwarded.eml ${QUELM_SAMPLES}/uuencoded.eml
    ${QUELM_SAMPLES}/yenc.eml ${QUELM_SAMPLES}/signed.eml ${QUELM_SAMPLES}/simple-crlf.eml)
quelm_tool_test(check_missing 2 STDERR "cannot read" ARGS check ${QUELM_SAMPLES}/no-such-file.eml)

add_test(NAME tool_extract_hostile_names COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:quelm>
    -DSAMPLE=${QUELM_SAMPLES}/hostile-names.eml -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/extract-test
    -P ${CMAKE_CURRENT_LIST_DIR}/extract_test.cmake)

# An enclosed message is extracted whole, in its wire form.
quelm_tool_test(extract_enclosed_message 0 STDOUT "^part 2 -> [^\n]*/part-2(-[0-9]+)?\\.eml\n$"
    ARGS extract ${QUELM_SAMPLES}/forwarded.eml ${CMAKE_CURRENT_BINARY_DIR}/extract-forwarded)

quelm_tool_test(mdn_displayed 0
    STDOUT "Content-Type: multipart/report;[^\n]*report-type=\"disposition-notification\".*\nContent-Type: message/disposition-notification\n.*Final-Recipient: rfc822; bob@example\\.com\nOriginal-Message-ID: <confirm-3@example\\.net>\nDisposition: manual-action/MDN-sent-manually; displayed\n"
    ARGS mdn ${QUELM_SAMPLES}/receipt-request.eml)
quelm_tool_test(mdn_addressed 0 STDOUT "\nTo: Anna Svensson <anna@example\\.net>\n"
    ARGS mdn ${QUELM_SAMPLES}/receipt-request.eml)
quelm_tool_test(mdn_deleted_automatic 0
    STDOUT "Final-Recipient: rfc822; carol@example\\.org\n.*Disposition: automatic-action/MDN-sent-automatically; deleted\n"
    ARGS mdn --disposition deleted --automatic --recipient carol@example.org ${QUELM_SAMPLES}/receipt-request.eml)
quelm_tool_test(mdn_unknown_disposition 2 STDERR_LINES 1
    ARGS mdn --disposition eaten ${QUELM_SAMPLES}/receipt-request.eml)

# The program run against hostile messages, with its name and output helpers
# tested directly.
if(TARGET tst_tool)
    target_sources(tst_tool PRIVATE ${PROJECT_SOURCE_DIR}/tools/filenames.cpp
        ${PROJECT_SOURCE_DIR}/tools/output.cpp)
    target_compile_definitions(tst_tool PRIVATE QUELM_TOOL="$<TARGET_FILE:quelm>")
    add_dependencies(tst_tool quelm)
endif()
