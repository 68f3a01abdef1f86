# cmake -P script: quelm extract on a message with hostile file names writes
# only inside the target directory, never replaces a file, and names every part.
set(dir ${WORK_DIR}/extract-out)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${dir})
file(WRITE ${dir}/escape.txt "kept")

execute_process(COMMAND ${TOOL} extract ${SAMPLE} ${dir} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "extract failed (${rc}): ${err}")
endif()
if(EXISTS ${WORK_DIR}/escape.txt OR EXISTS ${dir}/../../escape.txt)
    message(FATAL_ERROR "a file was written outside the directory")
endif()
file(READ ${dir}/escape.txt kept)
if(NOT kept STREQUAL "kept")
    message(FATAL_ERROR "an existing file was overwritten")
endif()
set(expected
    "escape-1.txt=climbing out"
    "absolute.txt=absolute path"
    "profile=leading dot"
    "bellandnewline.txt=control characters"
    "win.txt=backslashes")
foreach(pair ${expected})
    string(REPLACE "=" ";" parts "${pair}")
    list(GET parts 0 name)
    list(GET parts 1 content)
    if(NOT EXISTS ${dir}/${name})
        file(GLOB got RELATIVE ${dir} ${dir}/*)
        message(FATAL_ERROR "missing ${name}; got: ${got}\n${out}")
    endif()
    file(READ ${dir}/${name} data)
    if(NOT data STREQUAL content)
        message(FATAL_ERROR "${name} holds '${data}', expected '${content}'")
    endif()
endforeach()
# Parts without a usable name are named from their position.
file(GLOB positional RELATIVE ${dir} ${dir}/part-*)
list(LENGTH positional n)
if(NOT n EQUAL 2)
    message(FATAL_ERROR "expected two positional names, got: ${positional}")
endif()
file(GLOB all RELATIVE ${dir} ${dir}/* ${dir}/.*)
foreach(f ${all})
    if(f MATCHES "^\\.")
        message(FATAL_ERROR "hidden file written: ${f}")
    endif()
endforeach()

# A second run adds numbered copies instead of replacing the first ones.
execute_process(COMMAND ${TOOL} extract ${SAMPLE} ${dir} RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
if(NOT rc EQUAL 0 OR NOT EXISTS ${dir}/absolute-1.txt)
    message(FATAL_ERROR "second extract did not add numbered copies")
endif()
