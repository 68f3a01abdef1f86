# Translation catalogs: every libquelm6_qt_<lang>.ts here becomes
# share/locale/<lang>/LC_MESSAGES/libquelm6_qt.qm in the build tree and in the
# installed data directory. Without Qt's linguist tools no catalog is built.
if(NOT TARGET Qt6::lrelease)
    message(STATUS "Qt6 LinguistTools not found: translation catalogs are not built")
    return()
endif()

file(GLOB QUELM_TS_FILES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/libquelm6_qt_*.ts)
set(QUELM_CATALOG_DIR ${CMAKE_BINARY_DIR}/share/locale)
set(QUELM_CATALOGS)
foreach(ts ${QUELM_TS_FILES})
    get_filename_component(name ${ts} NAME_WE)
    string(REGEX REPLACE "^libquelm6_qt_" "" lang ${name})
    set(qm ${QUELM_CATALOG_DIR}/${lang}/LC_MESSAGES/libquelm6_qt.qm)
    add_custom_command(OUTPUT ${qm}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${QUELM_CATALOG_DIR}/${lang}/LC_MESSAGES
        COMMAND Qt6::lrelease -silent ${ts} -qm ${qm}
        DEPENDS ${ts} Qt6::lrelease
        COMMENT "Building the ${lang} translation catalog"
        VERBATIM)
    install(FILES ${qm} DESTINATION ${CMAKE_INSTALL_DATADIR}/locale/${lang}/LC_MESSAGES)
    list(APPEND QUELM_CATALOGS ${qm})
endforeach()
add_custom_target(quelm_catalogs ALL DEPENDS ${QUELM_CATALOGS})
# The data directory of the built catalogs, for tests.
set_target_properties(quelm_catalogs PROPERTIES QUELM_CATALOG_DIR ${QUELM_CATALOG_DIR})

# Refreshes the .ts files from the sources (run by hand after changing texts).
if(TARGET Qt6::lupdate)
    file(GLOB QUELM_TRANSLATED_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/../../mdn/*.cpp)
    add_custom_target(quelm_update_translations
        COMMAND Qt6::lupdate -silent -locations none ${QUELM_TRANSLATED_SOURCES} -ts ${QUELM_TS_FILES}
        WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR}
        VERBATIM)
endif()
