# morvelan_library(<name> [DEPS lib...] [TEST_DEPS lib...] [SOURCES f...])
#
# One line per folder: builds every .cpp of the folder into the static library
# <name> and every .cpp of its tests/ folder into <name>_tests, whose GoogleTest
# cases carry the CTest label <name> (ctest -L <name> runs one area).
# Headers are included by their path from the top of the tree,
# e.g. #include "runtime/text.h".
# The moc step of a Qt target reruns only when a header it already scanned
# changes (CMake lists the others as order-only inputs); a header added later,
# such as a new dialog beside its .cpp, would leave the build with unresolved
# vtables until the build folder is wiped. The folder's header list is kept in
# the build folder, and when a reconfigure finds it changed the step's stamp is
# removed, so the next build runs moc over the new header.
function(morvelan_autogen_headers target dir)
  if(NOT CMAKE_AUTOMOC)
    return()
  endif()
  file(GLOB headers CONFIGURE_DEPENDS "${dir}/*.h")
  string(JOIN "\n" listed ${headers})
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen_headers.txt")
  set(previous "")
  if(EXISTS "${list_file}")
    file(READ "${list_file}" previous)
  endif()
  if(NOT previous STREQUAL listed)
    file(REMOVE "${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp")
    file(WRITE "${list_file}" "${listed}")
  endif()
endfunction()

function(morvelan_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;TEST_DEPS;SOURCES" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  list(APPEND srcs ${ARG_SOURCES})
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_link_libraries(${name} PUBLIC morvelan_options ${ARG_DEPS})
    morvelan_autogen_headers(${name} "${CMAKE_CURRENT_SOURCE_DIR}")
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE morvelan_options ${ARG_DEPS})
  endif()
  if(BUILD_TESTING)
    file(GLOB tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp")
    if(tests)
      add_executable(${name}_tests ${tests})
      morvelan_autogen_headers(${name}_tests "${CMAKE_CURRENT_SOURCE_DIR}/tests")
      target_link_libraries(${name}_tests PRIVATE ${name} ${ARG_TEST_DEPS}
                            GTest::gtest GTest::gmock GTest::gtest_main morvelan_test_scratch)
      target_compile_definitions(${name}_tests PRIVATE
        MORVELAN_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
        MORVELAN_TESTDATA_DIR="${MORVELAN_TESTDATA_DIR}"
        MORVELAN_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests")
      set_target_properties(${name}_tests PROPERTIES
        RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
      # A test that skips (GTEST_SKIP) is reported by ctest as skipped, not
      # as passed, so a missing input never hides.
      gtest_discover_tests(${name}_tests
        DISCOVERY_MODE PRE_TEST
        WORKING_DIRECTORY "${CMAKE_BINARY_DIR}"
        PROPERTIES LABELS ${name} SKIP_REGULAR_EXPRESSION "SKIPPED")
    endif()
  endif()
endfunction()

# morvelan_program(<name> SOURCES f... DEPS lib...): an executable in build/bin.
function(morvelan_program name)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE morvelan_options ${ARG_DEPS})
endfunction()

# morvelan_locked_tests(<library> <folder> <lock>): the tests of <library> in
# its tests/<folder>/ folder as the executable <library>_<folder>_tests, whose
# cases share the resource lock <lock>, so ctest -j runs them one at a time
# (for tests that each need much memory).
function(morvelan_locked_tests library folder lock)
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/${folder}/*.cpp")
  set(target ${library}_${folder}_tests)
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${library} GTest::gtest GTest::gmock GTest::gtest_main
                        morvelan_test_scratch)
  target_compile_definitions(${target} PRIVATE
    MORVELAN_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    MORVELAN_TESTDATA_DIR="${MORVELAN_TESTDATA_DIR}"
    MORVELAN_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests")
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY "${CMAKE_BINARY_DIR}"
    PROPERTIES LABELS ${library} RESOURCE_LOCK ${lock} SKIP_REGULAR_EXPRESSION "SKIPPED")
endfunction()

# morvelan_database_tests(<library>): the tests of <library> that load the
# whole magnetic database (about 762 MB), from its tests/database/ folder, as
# the executable <library>_database_tests. They share one resource lock with
# every other such executable, so ctest -j never loads two databases at once,
# and read the database that scripts/generate.d/magnetic-database writes into
# the build folder's engine home.
function(morvelan_database_tests library)
  morvelan_locked_tests(${library} database magnetic_database)
  target_compile_definitions(${library}_database_tests PRIVATE
    MAGNETIC_DATABASE_HOME="${CMAKE_BINARY_DIR}/brovenix-home")
endfunction()

# morvelan_published_cifs(<target>): <target> finds the published crystal
# structures that scripts/generate.d/published-cifs writes into the build
# folder at MORVELAN_PUBLISHED_CIFS_DIR (a test should skip with that
# script's name when the folder is missing, and fail under CI).
function(morvelan_published_cifs target)
  target_compile_definitions(${target} PRIVATE MORVELAN_PUBLISHED_CIFS_DIR="${MORVELAN_PUBLISHED_CIFS_DIR}")
endfunction()

# morvelan_regex_sources(<file>...)
#
# GCC 12 under the sanitizers reports -Wmaybe-uninitialized from inside the
# standard library's <regex> (the std::function of its automaton), not from
# the code that uses it. The files named (relative to the calling folder)
# are compiled without that one warning, in the sanitizer build alone.
function(morvelan_regex_sources)
  if(MORVELAN_SANITIZE)
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS -Wno-maybe-uninitialized)
  endif()
endfunction()
