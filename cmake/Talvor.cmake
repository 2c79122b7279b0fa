# Shared helpers for the module CMake files.

# Precompiled standard headers, shared by every target that asks for them.
set(TALVOR_PCH_HEADERS
  <algorithm> <atomic> <chrono> <cstdint> <cstring> <functional> <map>
  <memory> <mutex> <optional> <string> <string_view> <thread> <unordered_map>
  <utility> <vector>)

function(talvor_pch target)
  target_precompile_headers(${target} PRIVATE ${TALVOR_PCH_HEADERS})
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
  talvor_pch(${target})
  add_test(NAME ${module} COMMAND ${target} --gtest_color=no)
  set_tests_properties(${module} PROPERTIES
    ENVIRONMENT "TZ=CST-8;QT_QPA_PLATFORM=offscreen;TALVOR_TEST_BIN=${CMAKE_BINARY_DIR}/bin"
    TIMEOUT 600)
endfunction()
