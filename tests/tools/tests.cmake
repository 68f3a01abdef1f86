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

quelm_tool_test(help 0 STDOUT "headers \\[--json\\] INPUT" ARGS --help)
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
# Stores, batches and JSON. The fixture builds a Maildir++ tree, a folder of
# many messages and a list of paths from the samples.
set(QUELM_TOOL_WORK ${CMAKE_CURRENT_BINARY_DIR}/tool-inputs)
add_test(NAME tool_inputs_setup COMMAND ${CMAKE_COMMAND} -DSAMPLES=${QUELM_SAMPLES}
    -DWORK_DIR=${QUELM_TOOL_WORK} -P ${CMAKE_CURRENT_LIST_DIR}/fixtures.cmake)
set_tests_properties(tool_inputs_setup PROPERTIES FIXTURES_SETUP tool_inputs)

# A test script that cannot run prints this and ends (CMake 3.25 has no
# cmake_language(EXIT) to give a status of its own); CTest reports it skipped.
set(QUELM_TOOL_SKIPPED "not found: skipped")

# quelm_json_test(NAME RC LINES [CHECKS check...] [STDERR regex] [INPUT file]
#                 [SKIP_UNLESS path] ARGS ...)
function(quelm_json_test name rc lines)
    cmake_parse_arguments(T "" "STDERR;INPUT;SKIP_UNLESS" "ARGS;CHECKS" ${ARGN})
    string(REPLACE ";" "|" args "${T_ARGS}")
    string(REPLACE ";" "|" checks "${T_CHECKS}")
    set(defs -DTOOL=$<TARGET_FILE:quelm> "-DARGS=${args}" -DEXPECT_RC=${rc} -DLINES=${lines}
        "-DCHECKS=${checks}")
    if(DEFINED T_STDERR)
        list(APPEND defs "-DSTDERR_REGEX=${T_STDERR}")
    endif()
    if(DEFINED T_INPUT)
        list(APPEND defs -DINPUT_FILE=${T_INPUT})
    endif()
    if(DEFINED T_SKIP_UNLESS)
        list(APPEND defs -DSKIP_UNLESS=${T_SKIP_UNLESS})
    endif()
    add_test(NAME tool_${name} COMMAND ${CMAKE_COMMAND} ${defs} -P ${CMAKE_CURRENT_LIST_DIR}/json_test.cmake)
    set_tests_properties(tool_${name} PROPERTIES FIXTURES_REQUIRED tool_inputs
        SKIP_REGULAR_EXPRESSION "${QUELM_TOOL_SKIPPED}")
endfunction()

quelm_tool_test(version 0 STDOUT "^quelm [0-9]+\\.[0-9]+\\.[0-9]+ \\(library [0-9]+\\.[0-9]+\\.[0-9]+\\)\n$" ARGS --version)
quelm_tool_test(help_json_names 0 STDOUT "\"messageId\".*Exit status: 0 on success; 1 when" ARGS --help)

quelm_json_test(headers_json 0 1 ARGS headers --json ${QUELM_SAMPLES}/simple.eml
    CHECKS "0/source=${QUELM_SAMPLES}/simple.eml" 0/offset=null 0/headers/0/name=From
    "0/headers/0/addresses/0/name=Jürgen Müller" 0/headers/0/addresses/0/address=juergen.mueller@example.org
    0/headers/1/addresses~=2 0/headers/1/addresses/1/name= 0/headers/4/date=2026-12-21T09:14:03+01:00
    0/headers/5/ids/0=20261221091403.4711@mail.example.org 0/headers/7/mimeType=text/plain
    0/headers/7/charset=utf-8 0/headers/8/encoding=8bit)
quelm_json_test(tree_json 0 1 ARGS tree --json ${QUELM_SAMPLES}/attachments.eml
    CHECKS 0/signed=false 0/hasAttachment=true 0/parts~=6 0/parts/0/index=root 0/parts/0/type=multipart/mixed
    0/parts/2/index=1.1 0/parts/2/depth=2 0/parts/2/mainBody=true 0/parts/2/encoding=quoted-printable
    0/parts/4/fileName=report.csv 0/parts/4/size=104 0/parts/4/attachment=true
    0/parts/4/disposition=attachment "0/parts/5/fileName=photo été.png")
quelm_json_test(tree_json_enclosed 0 1 ARGS tree --json ${QUELM_SAMPLES}/forwarded.eml
    CHECKS "0/parts/3/subject=Lunch?" 0/parts/3/from/0/address=bob@example.com 0/parts/2/attachment=true)

# An mbox file gives each message with its offset; quoting is undone.
quelm_json_test(index_mbox 0 3 ARGS index ${QUELM_SAMPLES}/archive.mbox
    CHECKS 0/offset=0 1/offset=313 2/offset=833 "0/subject=First of three"
    0/date=2026-12-21T09:14:03+01:00 2/date=null 1/inReplyTo/0=mbox-1@example.net
    1/references~=1 1/attachments/0/name=list.csv 1/attachments/0/type=text/csv
    1/attachments/0/size=7 0/attachments~=0 0/cc~=0 "1/to/0/name=Anna Svensson" 0/signed=false)
quelm_tool_test(tree_mbox 0
    STDOUT "^==> [^\n]*archive\\.mbox@0 <==\n[^\n]*\nroot text/plain charset=us-ascii size=95 \\[main body\\]\n\n==> [^\n]*archive\\.mbox@313 <==\n.*==> [^\n]*archive\\.mbox@833 <==\n"
    ARGS tree ${QUELM_SAMPLES}/archive.mbox)
quelm_tool_test(tree_mbox_raw 0 STDOUT "@0 <==\n[^\n]*\nroot text/plain charset=us-ascii size=96 "
    ARGS tree --mbox raw ${QUELM_SAMPLES}/archive.mbox)
quelm_tool_test(check_mbox 0 STDOUT "archive\\.mbox@0: ok\n[^\n]*archive\\.mbox@313: ok\n[^\n]*archive\\.mbox@833: ok\n$"
    ARGS check ${QUELM_SAMPLES}/archive.mbox)
quelm_tool_test(headers_mbox_stdin 0 STDOUT "^==> -@0 <==\nFrom: Anna.*\n==> -@313 <==\n"
    INPUT ${QUELM_SAMPLES}/archive.mbox ARGS headers -)

# A Maildir gives cur/ and new/ in delivery order, not tmp/ or hidden files;
# its Maildir++ subfolder follows.
quelm_json_test(index_maildir 0 3 ARGS index ${QUELM_TOOL_WORK}/Maildir
    CHECKS "0/source=${QUELM_TOOL_WORK}/Maildir/new/1700000001.M1P1.host"
    "1/source=${QUELM_TOOL_WORK}/Maildir/cur/1700000002.M1P1.host:2,S" 1/attachments~=2
    "2/source=${QUELM_TOOL_WORK}/Maildir/.Sent/cur/1700000004.M1P1.host:2,RS")
# A directory walk reads regular files only: a FIFO would block forever.
quelm_json_test(index_skips_fifo 0 1 ARGS index ${QUELM_TOOL_WORK}/special
    CHECKS "0/source=${QUELM_TOOL_WORK}/special/message.eml")
set_tests_properties(tool_index_skips_fifo PROPERTIES TIMEOUT 20)
# index - reads paths, one per line, and walks each.
quelm_json_test(index_paths_from_stdin 0 7 INPUT ${QUELM_TOOL_WORK}/paths.txt ARGS index -
    CHECKS "0/source=${QUELM_SAMPLES}/simple.eml" 3/offset=null 4/offset=0 6/offset=833)

# Names with control characters leave as JSON escapes; every line of the
# corpus is a JSON object, whatever its messages hold (some corpus files are
# no messages, hence status 1).
quelm_json_test(index_escapes 0 1 ARGS index ${QUELM_SAMPLES}/hostile-names.eml
    CHECKS 0/attachments~=7 0/attachments/0/name=../../escape.txt 0/attachments/6/name=null)
quelm_tool_test(index_escaped_names 0 STDOUT "\"name\":\"bell\\\\u0007and\\\\nnewline\\.txt\""
    ARGS index ${QUELM_SAMPLES}/hostile-names.eml)
quelm_json_test(index_corpus 1 any SKIP_UNLESS ${QUELM_CORPUS_DIR} ARGS index -j 4 ${QUELM_CORPUS_DIR})
quelm_json_test(tree_json_corpus 1 any SKIP_UNLESS ${QUELM_CORPUS_DIR} ARGS tree --json -j 4 ${QUELM_CORPUS_DIR})

# Input with no header field is no message: reported, the others still done.
quelm_tool_test(not_a_message 1 STDOUT "^==> [^\n]*simple\\.eml <==\nFrom: "
    STDERR "^quelm: [^\n]*empty\\.eml: not a message\nquelm: [^\n]*quelm: not a message\n$"
    ARGS headers ${QUELM_TOOL_WORK}/empty.eml $<TARGET_FILE:quelm> ${QUELM_SAMPLES}/simple.eml)
set_tests_properties(tool_not_a_message PROPERTIES FIXTURES_REQUIRED tool_inputs)
quelm_tool_test(index_not_a_message 1 STDERR_LINES 1 ARGS index $<TARGET_FILE:quelm>)
quelm_tool_test(max_size 2 STDOUT "^==> [^\n]*simple\\.eml <==\n"
    STDERR "^quelm: [^\n]*attachments\\.eml: larger than the limit of 1000 bytes \\(see --max-size\\)\n$"
    ARGS headers --max-size 1000 ${QUELM_SAMPLES}/attachments.eml ${QUELM_SAMPLES}/simple.eml)
quelm_tool_test(max_size_mbox 2 STDERR "^quelm: [^\n]*archive\\.mbox@313: larger than the limit of 300 bytes"
    STDERR_LINES 1 ARGS check --max-size 300 ${QUELM_SAMPLES}/archive.mbox)
quelm_tool_test(bad_jobs 2 STDERR_LINES 1 ARGS index -j 0 ${QUELM_SAMPLES}/simple.eml)
quelm_tool_test(json_not_for_check 2 STDERR_LINES 1 ARGS check --json ${QUELM_SAMPLES}/simple.eml)

# Output on eight threads is the output on one, line for line.
foreach(job "index|600" "check|600" "tree|" "headers|")
    string(REPLACE "|" ";" job "${job}")
    list(GET job 0 cmd)
    list(GET job 1 lines)
    add_test(NAME tool_jobs_${cmd} COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:quelm> -DCMD=${cmd}
        -DARGS=${QUELM_TOOL_WORK}/many -DJOBS=8 -DLINES=${lines}
        -P ${CMAKE_CURRENT_LIST_DIR}/jobs_test.cmake)
    set_tests_properties(tool_jobs_${cmd} PROPERTIES FIXTURES_REQUIRED tool_inputs)
endforeach()

add_test(NAME tool_progress COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:quelm>
    -DMBOX=${QUELM_SAMPLES}/archive.mbox -DFIRST=313 -P ${CMAKE_CURRENT_LIST_DIR}/progress_test.cmake)
set_tests_properties(tool_progress PROPERTIES SKIP_REGULAR_EXPRESSION "${QUELM_TOOL_SKIPPED}")

# The JSON writer of the tool, tested directly.
if(TARGET tst_json)
    target_sources(tst_json PRIVATE ${PROJECT_SOURCE_DIR}/tools/json.cpp)
endif()
