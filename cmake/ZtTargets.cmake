# One static library per source folder: the .cpp files in the folder itself, so that sibling folders below one
# parent (platform/ui/loop, platform/ui/widgets) make separate libraries.
function(zt_library name dir)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS "${dir}/*.cpp")
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# One test executable per library: the .cpp files in its test folder, which mirrors the library's folder.
# Each test case is a ctest test of its own, named after the executable ("test_platform_os.Suite.Case"), so a
# failure names its case and a run can select a library by name.
function(zt_test name dir)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS "${dir}/*.cpp")
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} zt_test_support GTest::gtest GTest::gmock)
  # Listed when it is built, not when ctest starts: two ctest runs at once would write the list together.
  gtest_discover_tests(${name}
    TEST_PREFIX "${name}."
    TEST_LIST ${name}_TESTS
    DISCOVERY_TIMEOUT 120)
  # Set on the discovered tests by a script that ctest reads after the discovery: a list-valued property
  # such as the environment would be split apart if passed through the discovery itself.
  set(env
    "QT_QPA_PLATFORM=offscreen"
    "ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1"
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/lsan.supp"
    "UBSAN_OPTIONS=print_stacktrace=1"
    "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1")
  set(props "${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake")
  file(WRITE "${props}"
    "if(${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT \"${env}\" TIMEOUT 120)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${props}")
endfunction()

# The environment of our tools that run during the build. In the sanitizer builds they are sanitized too: leaks
# at exit do not matter to a tool, and ThreadSanitizer reports races inside Qt, which is not built with it.
set(ZT_TOOL_ENV ASAN_OPTIONS=detect_leaks=0 TSAN_OPTIONS=report_bugs=0)
