# Shared helpers for the module CMake files.

# Test code is built for compile speed, not run speed: the code under test
# keeps the release optimisation in its own libraries, while the test sources
# are compiled unoptimised, several to a compilation like every source (most
# of their cost is parsing the same test-framework and library headers).
# Precompiled headers were tried and dropped: loading a header image of
# tens of megabytes per compilation cost more system time than it saved.
function(talvor_test_build_settings target)
  target_compile_options(${target} PRIVATE -O0)
endfunction()

# talvor_add_tests(<module> SOURCES a.cpp b.cpp LIBS x y)
# One test binary per module, run by CTest in the fixed China zone and with
# Qt on its offscreen platform. Each binary runs in temporary folders of its
# own (testkit/support/test_environment.h), which it removes at exit.
function(talvor_add_tests module)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  set(target ${module}_tests)
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads
    testkit_test_environment)
  talvor_test_build_settings(${target})
  add_test(NAME ${module} COMMAND ${target} --gtest_color=no)
  set_tests_properties(${module} PROPERTIES
    ENVIRONMENT "TZ=CST-8;QT_QPA_PLATFORM=offscreen;TALVOR_TEST_BIN=${CMAKE_BINARY_DIR}/bin"
    TIMEOUT 600)
endfunction()
