# cmake -P script: builds the inputs of the tool tests for stores and batches
# in WORK_DIR from the samples in SAMPLES.
file(REMOVE_RECURSE ${WORK_DIR})

# A Maildir++ tree: the inbox with cur/, new/ and tmp/ (a delivery in
# progress, never read), a hidden file, and a ".Sent" subfolder.
set(md ${WORK_DIR}/Maildir)
file(MAKE_DIRECTORY ${md}/cur ${md}/new ${md}/tmp ${md}/.Sent/cur ${md}/.Sent/new ${md}/.Sent/tmp)
file(COPY_FILE ${SAMPLES}/simple.eml ${md}/new/1700000001.M1P1.host)
file(COPY_FILE ${SAMPLES}/attachments.eml "${md}/cur/1700000002.M1P1.host:2,S")
file(COPY_FILE ${SAMPLES}/signed.eml ${md}/tmp/1700000003.M1P1.host)
file(WRITE ${md}/cur/.hidden "not a message\n")
file(COPY_FILE ${SAMPLES}/forwarded.eml "${md}/.Sent/cur/1700000004.M1P1.host:2,RS")

# Many messages, for the order of parallel runs.
set(samples attachments forwarded invitation receipt-request signed simple simple-crlf uuencoded yenc)
file(MAKE_DIRECTORY ${WORK_DIR}/many)
foreach(i RANGE 0 599)
    list(LENGTH samples n)
    math(EXPR k "${i} % ${n}")
    list(GET samples ${k} s)
    math(EXPR sub "${i} % 3")
    string(LENGTH "00${i}" len)
    math(EXPR start "${len} - 3")
    string(SUBSTRING "00${i}" ${start} 3 name)
    file(MAKE_DIRECTORY ${WORK_DIR}/many/${sub})
    file(COPY_FILE ${SAMPLES}/${s}.eml ${WORK_DIR}/many/${sub}/${name}.eml)
endforeach()

file(WRITE ${WORK_DIR}/empty.eml "")
file(WRITE ${WORK_DIR}/paths.txt "${SAMPLES}/simple.eml\n${md}\n\n${SAMPLES}/archive.mbox\n")

# A folder with a FIFO beside a message: the walk must not open the FIFO.
file(MAKE_DIRECTORY ${WORK_DIR}/special)
file(COPY_FILE ${SAMPLES}/simple.eml ${WORK_DIR}/special/message.eml)
find_program(MKFIFO mkfifo)
if(MKFIFO)
    execute_process(COMMAND ${MKFIFO} ${WORK_DIR}/special/fifo)
endif()
