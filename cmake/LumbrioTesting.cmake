# One test executable per library: lumbrio_test(<name> SOURCES ... LIBS ...)
# registers it with CTest as a single test so CI links a handful of binaries.
enable_testing()

# A test's PROCESSORS count half cores: `./dev test` runs ctest with twice as
# many slots as build jobs. A test that keeps a core busy (a C++ test binary)
# takes 2; a browser test, which mostly waits on its page, takes 1, so two
# cores run a C++ test beside two browser tests, or four browser tests.
# COST is a test's measured seconds, so that a fresh build (without ctest's
# own record of past runs) starts the longest first.
set(LUMBRIO_TEST_SLOTS_PER_CORE 2)

# The exit code of a test binary whose tests passed but for some that skipped:
# ctest then shows the test as skipped, not as passed.
set(LUMBRIO_SKIP_EXIT_CODE 77)
add_library(lumbrio_gtest_main STATIC ${PROJECT_SOURCE_DIR}/tests/main/gtest_main.cpp)
target_link_libraries(lumbrio_gtest_main PUBLIC GTest::gtest)
target_compile_definitions(lumbrio_gtest_main PRIVATE LUMBRIO_SKIP_EXIT_CODE=${LUMBRIO_SKIP_EXIT_CODE})

# The main's exit codes, tried on a probe binary.
add_executable(gtest_main_probe ${PROJECT_SOURCE_DIR}/tests/main/exit_probe.cpp)
target_link_libraries(gtest_main_probe PRIVATE lumbrio_gtest_main)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME gtest_main_tests COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/tests/main/exit_codes_test.py
  $<TARGET_FILE:gtest_main_probe> ${LUMBRIO_SKIP_EXIT_CODE})

# Marks ctest tests that run a binary linked with lumbrio_gtest_main.
function(lumbrio_gtest_properties)
  set_tests_properties(${ARGN} PROPERTIES SKIP_RETURN_CODE ${LUMBRIO_SKIP_EXIT_CODE})
endfunction()

function(lumbrio_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock lumbrio_gtest_main)
  # The tests' own code at -O1 compiles a quarter quicker; the code under test
  # keeps its libraries' optimisation.
  if(CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
    target_compile_options(${name} PRIVATE -O1)
  endif()
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES TIMEOUT 600 PROCESSORS ${LUMBRIO_TEST_SLOTS_PER_CORE})
  lumbrio_gtest_properties(${name})
endfunction()
