# cmake -P script: install, move the prefix, and run the installed quelm from
# there with no library path set: its run path must lead to the moved library,
# and the library must find the moved translation catalog. CATALOG tells that
# catalogs are built; INSTALL_DATADIR is the data directory configured.
include(${CMAKE_CURRENT_LIST_DIR}/install_prefix.cmake)
set(prefix ${WORK_DIR}/prefix)
set(moved ${WORK_DIR}/elsewhere/prefix)
install_into(${prefix})
file(MAKE_DIRECTORY ${WORK_DIR}/elsewhere)
file(RENAME ${prefix} ${moved})
set(tool ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH ${moved}/bin/quelm)
run_step(${tool} headers ${SAMPLE})
if(NOT last_output MATCHES "\nSubject: ")
    message(FATAL_ERROR "unexpected output of the installed quelm: ${last_output}")
endif()

# The moved prefix's translation catalog: German with it, English without it.
# XDG data directories that hold nothing keep other copies out of the search.
if(CATALOG)
    set(configured ${INSTALL_DATADIR}/locale/de/LC_MESSAGES/libquelm6_qt.qm)
    if(EXISTS ${configured})
        message("a catalog installed at ${configured} would answer: translation check skipped")
        return()
    endif()
    file(MAKE_DIRECTORY ${WORK_DIR}/empty)
    set(german ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH --unset=LANG --unset=LC_MESSAGES
        LANGUAGE=de LC_ALL=de_DE.UTF-8 XDG_DATA_HOME=${WORK_DIR}/empty
        XDG_DATA_DIRS=${WORK_DIR}/empty ${moved}/bin/quelm mdn ${SAMPLE})
    run_step(${german})
    if(NOT last_output MATCHES "wurde angezeigt")
        message(FATAL_ERROR "the moved quelm did not find its German catalog:\n${last_output}")
    endif()
    file(GLOB_RECURSE catalogs ${moved}/libquelm6_qt.qm)
    file(REMOVE ${catalogs})
    run_step(${german})
    if(NOT last_output MATCHES "has been displayed")
        message(FATAL_ERROR "German without the moved catalog: another copy answered:\n${last_output}")
    endif()
endif()

# Without the moved library the program must not start: it was that copy it loaded.
file(GLOB libs ${moved}/*/libQuelm6.so* ${moved}/*/*/libQuelm6.so*)
if(NOT libs)
    message(FATAL_ERROR "no installed libQuelm6.so under ${moved}")
endif()
file(REMOVE ${libs})
execute_process(COMMAND ${tool} headers ${SAMPLE} RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
if(rc EQUAL 0)
    message(FATAL_ERROR "the installed quelm ran without its library: it found another copy")
endif()
