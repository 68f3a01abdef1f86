# Installs the built library into a fresh temporary prefix and builds a tiny
# consumer against it with find_package(Quelm6 CONFIG), as a user would.
set(QUELM_CONSUMER_FLAGS "")
if(QUELM_SANITIZE)
    set(QUELM_CONSUMER_FLAGS "-fsanitize=address,undefined")
endif()
add_test(NAME package_consumer
    COMMAND ${CMAKE_COMMAND}
        -DBUILD_DIR=${PROJECT_BINARY_DIR}
        -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/package-consumer
        -DSOURCE_DIR=${CMAKE_CURRENT_LIST_DIR}/consumer
        -DCXX_COMPILER=${CMAKE_CXX_COMPILER}
        -DCXX_FLAGS=${QUELM_CONSUMER_FLAGS}
        -DGENERATOR=${CMAKE_GENERATOR}
        -P ${CMAKE_CURRENT_LIST_DIR}/run_consumer.cmake)
set_tests_properties(package_consumer PROPERTIES TIMEOUT 600)
