# A catalog installed on this machine would be found besides the test's own.
target_compile_definitions(tst_catalog PRIVATE
    QUELM_TEST_INSTALL_DATADIR="${CMAKE_INSTALL_FULL_DATADIR}")
if(TARGET quelm_catalogs)
    get_target_property(QUELM_BUILT_CATALOG_DIR quelm_catalogs QUELM_CATALOG_DIR)
    target_compile_definitions(tst_catalog PRIVATE
        QUELM_TEST_CATALOG_DE="${QUELM_BUILT_CATALOG_DIR}/de/LC_MESSAGES/libquelm6_qt.qm")
    add_dependencies(tst_catalog quelm_catalogs)
endif()
