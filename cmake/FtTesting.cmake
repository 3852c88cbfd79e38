# Helpers that every test directory uses. Four kinds of test:
#   ft_native_test   GoogleTest on the portable core, host compiler, ASan+UBSan
#   ft_fuzzer        libFuzzer target on the portable core (clang), run for a
#                    bounded number of inputs as a test
#   ft_win_test      GoogleTest linked with the platform layer, run under Wine
#   ft_e2e_test      a Python script that drives the real program under Wine
#
# Windows tests need the test run's Wine environment (Xvfb, prefix,
# persistent wineserver), set up once per run by the wine_env fixture.

if(NOT TARGET gtest)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  set(FT_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
  add_subdirectory(${FT_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  if(FT_WINDOWS)
    target_link_options(gtest_main INTERFACE ${FT_STATIC_LINK})
  endif()
endif()

find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(FT_TESTENV_DIR ${CMAKE_BINARY_DIR}/testenv)

function(ft_native_test name)
  if(FT_WINDOWS)
    return()
  endif()
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE ft_core gtest_main)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 120 LABELS native)
endfunction()

function(ft_fuzzer name)
  if(FT_WINDOWS OR NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    return()
  endif()
  add_executable(${name} ${ARGN})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ft_core)
  set(corpus ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus)
  file(MAKE_DIRECTORY ${corpus})
  # Seeds: the files of <name>_seeds beside the test's sources, when there is
  # such a folder; libFuzzer reads them and writes what it finds to the corpus.
  set(seeds ${CMAKE_CURRENT_SOURCE_DIR}/${name}_seeds)
  if(NOT IS_DIRECTORY ${seeds})
    set(seeds "")
  endif()
  # A bounded run inside the test suite; longer campaigns run the binary by hand.
  add_test(NAME ${name} COMMAND ${name} -runs=${FT_FUZZ_RUNS} -max_len=4096 ${corpus} ${seeds})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600 LABELS fuzz)
endfunction()
set(FT_FUZZ_RUNS 300000 CACHE STRING "Inputs each fuzzer tries during the test suite")

function(ft_win_test name)
  if(NOT FT_WINDOWS)
    return()
  endif()
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE ft_win gtest_main)
  target_link_options(${name} PRIVATE ${FT_STATIC_LINK})
  add_test(NAME ${name} COMMAND ${FT_WINE_RUN} $<TARGET_FILE:${name}>)
  set_tests_properties(${name} PROPERTIES TIMEOUT 300 LABELS wine FIXTURES_REQUIRED wine_env)
  # They run on the run's own desktop, where their windows and message boxes
  # would meet the end-to-end tests' checks for boxes (and theirs the others').
  set_property(TEST ${name} APPEND PROPERTY RESOURCE_LOCK run_desktop)
endfunction()

# ft_e2e_test(name script [LOCKS lock...] [TIMEOUT seconds])
# Tests that use the run's own Wine environment (local_host) share its fixed
# ports and its desktop, and take the locks "host_ports" and "run_desktop";
# tests on test networks and on displays of their own need none.
function(ft_e2e_test name script)
  if(NOT FT_WINDOWS)
    return()
  endif()
  cmake_parse_arguments(E2E "" "TIMEOUT" "LOCKS" ${ARGN})
  if(NOT E2E_TIMEOUT)
    set(E2E_TIMEOUT 600)
  endif()
  # The script runs inside the run's loopback-only network namespace, so
  # that it reaches the program's ports on 127.0.0.1 and nothing else.
  add_test(NAME ${name} COMMAND ${CMAKE_SOURCE_DIR}/tests/support/in_local_net.sh ${FT_TESTENV_DIR}
    ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/${script})
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${E2E_TIMEOUT}
    LABELS e2e
    FIXTURES_REQUIRED wine_env
    ENVIRONMENT "FT_BUILD_DIR=${CMAKE_BINARY_DIR};FT_SOURCE_DIR=${CMAKE_SOURCE_DIR};FT_TESTENV_DIR=${FT_TESTENV_DIR};PYTHONPATH=${CMAKE_SOURCE_DIR}/tests/support;PYTHONDONTWRITEBYTECODE=1")
  if(E2E_LOCKS)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${E2E_LOCKS}")
  endif()
endfunction()

# ft_bench(target script baseline_exe baseline_source): a benchmark run by
# hand with `cmake --build <windows build> --target <target>`. It prints
# figures and asserts nothing, so it is no test. baseline_exe, built from
# baseline_source, is the bare Winsock loop its figures are compared with.
function(ft_bench target script baseline_exe baseline_source)
  if(NOT FT_WINDOWS)
    return()
  endif()
  add_executable(${baseline_exe} ${baseline_source})
  target_include_directories(${baseline_exe} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${baseline_exe} PRIVATE ws2_32)
  target_link_options(${baseline_exe} PRIVATE ${FT_STATIC_LINK})
  set_target_properties(${baseline_exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  add_custom_target(${target}
    COMMAND ${CMAKE_COMMAND} -E env FT_BUILD_DIR=${CMAKE_BINARY_DIR} FT_SOURCE_DIR=${CMAKE_SOURCE_DIR}
            ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/${script}
    DEPENDS FileTransfer ftdriver ${baseline_exe}
    USES_TERMINAL
    COMMENT "${target}: figures only")
endfunction()
