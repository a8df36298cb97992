# Warnings are errors for our own code only.
function(zepo_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  if(ZEPO_SANITIZE)
    # GCC's flow analysis under the sanitizers reports std::variant and std::optional
    # members as maybe-uninitialized where they are not; keep the warning, not the error.
    target_compile_options(${target} PRIVATE -Wno-error=maybe-uninitialized)
  endif()
endfunction()

# One QtTest executable per unit, run offscreen by CTest.
# zepo_add_test(<name> SOURCES <files...> LIBS <targets...>)
function(zepo_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  zepo_warnings(${name})
  target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LIBS})
  target_compile_definitions(${name} PRIVATE
    ZEPO_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    ZEPO_BIN_DIR="${ZEPO_BIN_DIR}"
    ZEPO_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(ARG_DEPENDS)
    add_dependencies(${name} ${ARG_DEPENDS})
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8"
    TIMEOUT 300)
endfunction()
