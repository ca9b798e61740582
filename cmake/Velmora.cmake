# Shared build helpers of the Velmora tree.

set(VEL_WARNINGS -Wall -Wextra -Wno-unused-parameter)
# The test trees build with VELMORA_WERROR, so that a new warning fails them.
if(VELMORA_WERROR)
  list(APPEND VEL_WARNINGS -Werror)
endif()

set(VEL_SAN_FLAGS "")
if(VELMORA_SANITIZE)
  set(VEL_SAN_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
elseif(VELMORA_TSAN)
  set(VEL_SAN_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
endif()
if(VEL_SAN_FLAGS)
  add_compile_options(${VEL_SAN_FLAGS})
  add_link_options(${VEL_SAN_FLAGS})
endif()
if(VELMORA_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# The leak suppressions every test program and fuzzer runs with (libraries we do not own).
set(VEL_LSAN_SUPPRESSIONS ${CMAKE_CURRENT_LIST_DIR}/lsan.supp)
set(VEL_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})

# Helper: warnings for our own targets.
function(vel_target_defaults target)
  target_compile_options(${target} PRIVATE ${VEL_WARNINGS})
endfunction()

# Every area adds its own subfolders that have a CMakeLists.txt.
macro(vel_add_subdirs)
  file(GLOB _vel_children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _vel_children)
  foreach(_c ${_vel_children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${_c} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_c}/CMakeLists.txt)
      add_subdirectory(${_c})
    endif()
  endforeach()
endmacro()

# vel_add_tests(<name> [DIR dir] [LIBS ...] [SANITIZE] [TSAN] [TIMING suite...] [LABELS label] [ENV ...]
#               [LOCK resource] [QT_APP] [QT_APP_ARGS arg...])
# One GoogleTest program from every *.cpp in DIR (default: tests/).
# SANITIZE: the test also runs in the AddressSanitizer tree; TSAN: in the ThreadSanitizer tree.
# TIMING: the tests of these suites also carry the label "timing" (known to be timing-sensitive
# on a loaded machine): the test runner gives only such tests a second try.
# QT_APP: the program gets the one QApplication of the tests (cmake/QtTestApp.cpp), with
# QT_APP_ARGS on its command line.
function(vel_add_tests name)
  cmake_parse_arguments(T "SANITIZE;TSAN;QT_APP" "DIR;LOCK" "LIBS;LABELS;ENV;QT_APP_ARGS;TIMING" ${ARGN})
  if(NOT T_DIR)
    set(T_DIR ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  endif()
  if(VELMORA_SANITIZE AND NOT T_SANITIZE)
    return()
  endif()
  if(VELMORA_TSAN AND NOT T_TSAN)
    return()
  endif()
  file(GLOB _srcs CONFIGURE_DEPENDS ${T_DIR}/*.cpp)
  add_executable(${name} ${_srcs})
  vel_target_defaults(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  if(VELMORA_SANITIZE)
    target_sources(${name} PRIVATE ${VEL_CMAKE_DIR}/KeepTlsModules.cpp)
    target_link_libraries(${name} PRIVATE ${CMAKE_DL_LIBS})
  endif()
  if(T_QT_APP)
    target_sources(${name} PRIVATE ${VEL_CMAKE_DIR}/QtTestApp.cpp)
    target_link_libraries(${name} PRIVATE Qt6::Widgets)
    set(_args "")
    foreach(_a ${T_QT_APP_ARGS})
      string(APPEND _args "const_cast<char *>(\"${_a}\"), ")
    endforeach()
    target_compile_definitions(${name} PRIVATE VEL_QT_TEST_PROGRAM="${name}" "VEL_QT_TEST_ARGS=${_args}")
  endif()
  # The test environment travels as a launcher: gtest_discover_tests splits list-valued
  # PROPERTIES, so an ENVIRONMENT list or a second label would be torn apart there.
  # Settings a test writes without choosing a folder land in the build tree, never in the
  # user's or the machine's own settings. Each program has a runtime folder of its own, so
  # that an environment under test attaches its debugger only to the applications its own
  # tests start, not to those of every other test of the user.
  set(_run ${CMAKE_BINARY_DIR}/test-settings/run/${name})
  file(MAKE_DIRECTORY ${_run})
  file(CHMOD ${_run} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  set(_env QT_QPA_PLATFORM=offscreen VELMORA_SOURCE_DIR=${CMAKE_SOURCE_DIR} VELMORA_BINARY_DIR=${CMAKE_BINARY_DIR}
           XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-settings/user
           VELMORA_MACHINE_CONFIG=${CMAKE_BINARY_DIR}/test-settings/machine XDG_RUNTIME_DIR=${_run}
           LSAN_OPTIONS=suppressions=${VEL_LSAN_SUPPRESSIONS} ${T_ENV})
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "env;${_env}")
  # One label only (see above). The sanitizer trees label their programs by tree, so that
  # fixtures added with plain add_test stay out of their runs.
  if(VELMORA_SANITIZE)
    set(_label sanitize)
  elseif(VELMORA_TSAN)
    set(_label tsan)
  elseif(T_LABELS)
    list(GET T_LABELS 0 _label)
  else()
    set(_label ${name})
  endif()
  # LOCK: tests of every program naming the same resource never run at the same time.
  set(_lock)
  if(T_LOCK)
    set(_lock RESOURCE_LOCK ${T_LOCK})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${_label} ${_lock})
  # The second label is set after discovery, on the list of tests it leaves behind.
  if(T_TIMING)
    list(JOIN T_TIMING "|" _suites)
    set(_timing ${CMAKE_CURRENT_BINARY_DIR}/${name}_timing.cmake)
    file(WRITE ${_timing}
      "foreach(_t IN LISTS ${name}_TESTS)\n"
      "  if(_t MATCHES \"^(${_suites})\\\\.\")\n"
      "    set_tests_properties(\${_t} PROPERTIES LABELS \"${_label};timing\")\n"
      "  endif()\n"
      "endforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_timing})
  endif()
endfunction()

# vel_add_server_test(<kind> COMMAND <program> [RUN <test name>] [DIR_ENV <variable>] [ENV k=v...]
#                     [LIBRARY <UDF library>])
# A test program run once against the system's Firebird server: tests <kind>_server_setup and
# _cleanup start the server for it (allowing the library, where one is given) and stop it again
# (platform/db/testing/server_fixture.sh); the run (<kind>_server_run unless named) is told the
# server's folder in DIR_ENV (VELMORA_DB_SERVER_DIR unless named) and skips when there is none.
# Not in the sanitizer trees.
function(vel_add_server_test kind)
  cmake_parse_arguments(S "" "RUN;DIR_ENV" "COMMAND;ENV;LIBRARY" ${ARGN})
  if(VELMORA_SANITIZE OR VELMORA_TSAN)
    return()
  endif()
  if(NOT S_RUN)
    set(S_RUN ${kind}_server_run)
  endif()
  if(NOT S_DIR_ENV)
    set(S_DIR_ENV VELMORA_DB_SERVER_DIR)
  endif()
  string(MD5 tree "${CMAKE_BINARY_DIR}")
  string(SUBSTRING "${tree}" 0 8 tree)
  set(dir /tmp/velmora-${kind}-server-${tree})
  set(fixture bash ${VEL_DB_SERVER_FIXTURE})
  add_test(NAME ${kind}_server_setup COMMAND ${fixture} setup ${dir} ${S_LIBRARY})
  add_test(NAME ${S_RUN} COMMAND ${S_COMMAND})
  add_test(NAME ${kind}_server_cleanup COMMAND ${fixture} cleanup ${dir} ${S_LIBRARY})
  set_tests_properties(${kind}_server_setup PROPERTIES FIXTURES_SETUP ${kind}_server)
  set_tests_properties(${kind}_server_cleanup PROPERTIES FIXTURES_CLEANUP ${kind}_server)
  set(env ${S_ENV} ${S_DIR_ENV}=${dir} QT_QPA_PLATFORM=offscreen)
  set_tests_properties(${S_RUN} PROPERTIES FIXTURES_REQUIRED ${kind}_server ENVIRONMENT "${env}"
    SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
  # One server for the machine: whatever else starts or stops it takes the same lock.
  set_tests_properties(${kind}_server_setup ${S_RUN} ${kind}_server_cleanup PROPERTIES
    RESOURCE_LOCK firebird_server LABELS firebird)
endfunction()

# vel_add_fuzzer(<name> SOURCE file LIBS ... [RUNS n])
# With VELMORA_FUZZ a libFuzzer program run for a bounded number of inputs;
# otherwise the same entry point driven by a small deterministic replay driver.
function(vel_add_fuzzer name)
  cmake_parse_arguments(F "" "SOURCE;RUNS" "LIBS" ${ARGN})
  if(NOT F_RUNS)
    set(F_RUNS 20000)
  endif()
  if(VELMORA_TSAN)
    return()
  endif()
  if(VELMORA_FUZZ)
    add_executable(${name} ${F_SOURCE})
    vel_target_defaults(${name})
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    add_test(NAME ${name} COMMAND ${name} -runs=${F_RUNS} -max_total_time=120 -max_len=4096)
  else()
    add_executable(${name} ${F_SOURCE} ${CMAKE_SOURCE_DIR}/cmake/fuzz_replay_main.cpp)
    vel_target_defaults(${name})
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    add_test(NAME ${name} COMMAND ${name} 2000)
  endif()
  set_tests_properties(${name} PROPERTIES LABELS "fuzz;sanitize"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LSAN_OPTIONS=suppressions=${VEL_LSAN_SUPPRESSIONS}")
endfunction()

# vel_add_benchmark(<name> SOURCES ... LIBS ...): a Google Benchmark program; never run by ctest.
function(vel_add_benchmark name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT VELMORA_BENCH OR VELMORA_SANITIZE OR VELMORA_TSAN OR VELMORA_FUZZ)
    return()
  endif()
  add_executable(${name} ${B_SOURCES})
  vel_target_defaults(${name})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark Threads::Threads)
  set_property(GLOBAL APPEND PROPERTY VEL_BENCHMARKS ${name})
endfunction()
