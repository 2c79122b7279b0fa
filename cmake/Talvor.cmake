# Shared helpers for the module CMake files.

# Precompiled standard headers. A precompiled header is only usable by
# compilations with the same code-model flags, so one is built per family
# of such flags and every target of the family reuses it (REUSE_FROM):
#   pic         libraries, and programs that link Qt (Qt adds -fPIC)
#   pie         other programs
#   pic_hidden  libraries built with hidden symbols
# The family is chosen once every module has been read, when the target's
# type, visibility and links are known.
set(TALVOR_PCH_HEADERS
  <algorithm> <atomic> <chrono> <cstdint> <cstring> <functional> <map>
  <memory> <mutex> <optional> <string> <string_view> <thread> <unordered_map>
  <utility> <vector>)

function(talvor_pch target)
  if(CMAKE_DISABLE_PRECOMPILE_HEADERS)
    return()
  endif()
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL _talvor_pch_share [[${target}]])")
endfunction()

# True in `out` when `target` or what it links with its compile settings
# (not $<LINK_ONLY:...>) reaches a Qt target.
function(_talvor_pch_links_qt target out)
  set(pending ${target})
  set(seen "")
  set(found FALSE)
  while(pending AND NOT found)
    list(POP_FRONT pending current)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    if(current MATCHES "^Qt[56]?::")
      set(found TRUE)
      break()
    endif()
    if(NOT TARGET ${current})
      continue()
    endif()
    get_target_property(links ${current} INTERFACE_LINK_LIBRARIES)
    if(current STREQUAL target)
      get_target_property(own ${current} LINK_LIBRARIES)
      list(APPEND links ${own})
    endif()
    foreach(link IN LISTS links)
      if(link AND NOT link MATCHES "NOTFOUND$" AND NOT link MATCHES "^\\$<LINK_ONLY:")
        list(APPEND pending ${link})
      endif()
    endforeach()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(_talvor_pch_share target)
  # A target with headers of its own to precompile (Qt's) keeps its own.
  get_target_property(own ${target} PRECOMPILE_HEADERS)
  if(own)
    target_precompile_headers(${target} PRIVATE ${TALVOR_PCH_HEADERS})
    return()
  endif()
  get_target_property(type ${target} TYPE)
  get_target_property(visibility ${target} CXX_VISIBILITY_PRESET)
  _talvor_pch_links_qt(${target} qt)
  if(visibility STREQUAL "hidden")
    set(family pic_hidden)
  elseif(type STREQUAL "EXECUTABLE" AND NOT qt)
    set(family pie)
  else()
    set(family pic)
  endif()
  set(holder talvor_pch_${family})
  if(NOT TARGET ${holder})
    set(source ${CMAKE_BINARY_DIR}/talvor_pch/holder.cpp)
    if(NOT EXISTS ${source})
      file(WRITE ${source} "// Only carries the shared precompiled header.\n")
    endif()
    add_library(${holder} OBJECT ${source})
    target_precompile_headers(${holder} PRIVATE ${TALVOR_PCH_HEADERS})
    if(family STREQUAL "pie")
      set_target_properties(${holder} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
      target_compile_options(${holder} PRIVATE -fPIE)
    elseif(family STREQUAL "pic_hidden")
      set_target_properties(${holder} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    endif()
  endif()
  target_precompile_headers(${target} REUSE_FROM ${holder})
endfunction()

# Test code is built for compile speed, not run speed: the code under test
# keeps the release optimisation in its own libraries, while the test sources
# are compiled unoptimised and several to a compilation (most of their cost is
# parsing the same test-framework and library headers again). A precompiled
# header made at -O3 is unusable at -O0, so tests go without.
set(TALVOR_TEST_UNITY_BATCH 8)
function(talvor_test_build_settings target)
  target_compile_options(${target} PRIVATE -O0)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TALVOR_TEST_UNITY_BATCH})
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
