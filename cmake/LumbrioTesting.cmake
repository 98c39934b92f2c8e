# One test executable per library: lumbrio_test(<name> SOURCES ... LIBS ...)
# registers it with CTest as a single test so CI links a handful of binaries.
enable_testing()

function(lumbrio_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main)
  # The tests' own code at -O1 compiles a quarter quicker; the code under test
  # keeps its libraries' optimisation.
  if(CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
    target_compile_options(${name} PRIVATE -O1)
  endif()
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
endfunction()
