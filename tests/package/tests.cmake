# Each test installs the built library into a fresh temporary prefix and uses
# it as a user would: a CMake consumer with find_package(Quelm6 CONFIG), a
# consumer compiled with pkg-config's flags, and the installed quelm program
# run from a moved prefix. They take turns: each install writes the build
# tree's install manifest.
set(QUELM_CONSUMER_FLAGS "")
if(QUELM_SANITIZE)
    set(QUELM_CONSUMER_FLAGS "-fsanitize=address,undefined")
endif()
set(QUELM_PACKAGE_ARGS
    -DBUILD_DIR=${PROJECT_BINARY_DIR}
    -DSOURCE_DIR=${CMAKE_CURRENT_LIST_DIR}/consumer
    -DPROJECT_VERSION=${PROJECT_VERSION}
    -DCXX_COMPILER=${CMAKE_CXX_COMPILER}
    -DCXX_FLAGS=${QUELM_CONSUMER_FLAGS})

add_test(NAME package_consumer
    COMMAND ${CMAKE_COMMAND} ${QUELM_PACKAGE_ARGS}
        -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/package-consumer
        -DGENERATOR=${CMAKE_GENERATOR}
        -P ${CMAKE_CURRENT_LIST_DIR}/run_consumer.cmake)
set_tests_properties(package_consumer PROPERTIES TIMEOUT 600 RESOURCE_LOCK quelm_install)

find_program(QUELM_PKG_CONFIG NAMES pkg-config pkgconf)
if(QUELM_PKG_CONFIG)
    add_test(NAME package_pkgconfig
        COMMAND ${CMAKE_COMMAND} ${QUELM_PACKAGE_ARGS}
            -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/package-pkgconfig
            -DPKG_CONFIG=${QUELM_PKG_CONFIG}
            -P ${CMAKE_CURRENT_LIST_DIR}/run_pkgconfig.cmake)
    set_tests_properties(package_pkgconfig PROPERTIES TIMEOUT 600 RESOURCE_LOCK quelm_install)
endif()

if(TARGET quelm)
    add_test(NAME package_installed_tool
        COMMAND ${CMAKE_COMMAND} ${QUELM_PACKAGE_ARGS}
            -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/package-installed-tool
            -DSAMPLE=${PROJECT_SOURCE_DIR}/samples/simple.eml
            -DCATALOG=$<TARGET_EXISTS:quelm_catalogs>
            -DINSTALL_DATADIR=${CMAKE_INSTALL_FULL_DATADIR}
            -P ${CMAKE_CURRENT_LIST_DIR}/run_installed_tool.cmake)
    set_tests_properties(package_installed_tool PROPERTIES TIMEOUT 600 RESOURCE_LOCK quelm_install
        SKIP_REGULAR_EXPRESSION "translation check skipped")
endif()

# The consumer runs the README's example: the two must not drift apart.
add_test(NAME readme_example
    COMMAND ${CMAKE_COMMAND} -DREADME=${PROJECT_SOURCE_DIR}/README.md
        -DMAIN=${CMAKE_CURRENT_LIST_DIR}/consumer/main.cpp
        -P ${CMAKE_CURRENT_LIST_DIR}/check_readme.cmake)
