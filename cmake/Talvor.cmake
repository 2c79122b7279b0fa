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

# talvor_add_tests(<module> [DESKTOP] SOURCES a.cpp b.cpp LIBS x y)
# One test binary per module, run by CTest in the fixed China zone and with
# Qt on its offscreen platform. Each binary runs in temporary folders of its
# own (testkit/support/test_environment.h), which it removes at exit.
# DESKTOP: the binary runs on a desktop of its own instead, an X server with
# a window manager that it starts and ends itself
# (testkit/support/desktop_session.h), for windows that a window manager
# places, activates and gives the keyboard to.
function(talvor_add_tests module)
  cmake_parse_arguments(ARG "DESKTOP" "" "SOURCES;LIBS" ${ARGN})
  set(target ${module}_tests)
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads
    testkit_test_environment)
  talvor_test_build_settings(${target})
  add_test(NAME ${module} COMMAND ${target} --gtest_color=no)
  talvor_test_platform(platform ${ARG_DESKTOP})
  set_tests_properties(${module} PROPERTIES
    ENVIRONMENT "TZ=CST-8;${platform};TALVOR_TEST_BIN=${CMAKE_BINARY_DIR}/bin"
    TIMEOUT 600)
endfunction()

# talvor_test_platform(<variable> <desktop>)
# The environment entry that gives a test its window system: its own desktop
# when <desktop> is true, Qt's offscreen platform otherwise.
function(talvor_test_platform variable desktop)
  if(desktop)
    set(${variable} "TALVOR_TEST_DESKTOP=1" PARENT_SCOPE)
  else()
    set(${variable} "QT_QPA_PLATFORM=offscreen" PARENT_SCOPE)
  endif()
endfunction()

# talvor_link_runtime_first(<program> [extra library files...])
# The loader looks each name up through a program's libraries in
# breadth-first order from the program's own list: with the C++ runtime and
# Qt (and any extra libraries given) first, the names every library calls
# are found there instead of after the program's own libraries. None of them
# defines a function a library of ours defines, so each name binds where it
# did. The compiler links only the libraries the program's own files call,
# hence the explicit list.
function(talvor_link_runtime_first program)
  find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets)
  target_link_options(${program} PRIVATE "LINKER:--push-state,--no-as-needed" -lstdc++ "$<TARGET_FILE:Qt6::Core>"
    "$<TARGET_FILE:Qt6::Gui>" "$<TARGET_FILE:Qt6::Widgets>" ${ARGN} "LINKER:--pop-state")
endfunction()
