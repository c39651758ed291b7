# Test helpers shared by every folder under tests/.
set(MOVARC_NETNS_RUN ${PROJECT_SOURCE_DIR}/tools/netns-run)
set(MOVARC_TEST_LIBS movarc_core algo movtopic GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)

# movarc_add_test(NAME src...): one GoogleTest executable, registered with ctest.
function(movarc_add_test name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE ${MOVARC_TEST_LIBS} movarc_warnings)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  target_compile_definitions(${name} PRIVATE
    MOVARC_SOURCE_DIR="${PROJECT_SOURCE_DIR}" MOVARC_BINARY_DIR="${PROJECT_BINARY_DIR}")
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
endfunction()

# movarc_add_dds_test(NAME src...): the same, run inside a private network
# namespace so that DDS discovery never leaves this machine.
function(movarc_add_dds_test name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE ${MOVARC_TEST_LIBS} movarc_warnings)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  target_compile_definitions(${name} PRIVATE
    MOVARC_SOURCE_DIR="${PROJECT_SOURCE_DIR}" MOVARC_BINARY_DIR="${PROJECT_BINARY_DIR}")
  add_test(NAME ${name} COMMAND ${MOVARC_NETNS_RUN} $<TARGET_FILE:${name}>)
  set_tests_properties(${name} PROPERTIES TIMEOUT 600 LABELS dds)
endfunction()
