# Checks the graph of our libraries as CMake sees it (cmake -P):
#   -DSOURCE=<checkout> -DSCRATCH=<folder> -DTOOLCHAIN=<file> -DDEPS=<CORVANE_DEPS>
# It configures the checkout without the tests into SCRATCH with --graphviz
# and fails when the libraries depend on each other in a cycle, when a
# layer below the streams (corvane_base, corvane_foundation) needs zlib or
# OpenSSL, or when the mailer (corvane_mail), which packs nothing, needs zlib.
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${SCRATCH})
set(dot ${SCRATCH}/graph/libraries.dot)
# Without a compiler launcher: a compiler cache would write outside the build tree.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=CMAKE_C_COMPILER_LAUNCHER --unset=CMAKE_CXX_COMPILER_LAUNCHER
          ${CMAKE_COMMAND} -S ${SOURCE} -B ${SCRATCH}/build -G Ninja -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}
          -DCORVANE_DEPS=${DEPS} -DCORVANE_TESTS=OFF --graphviz=${dot}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT EXISTS ${dot})
  message(FATAL_ERROR "configuring ${SOURCE} failed:\n${out}${err}")
endif()

# Every edge "A -> B" of the graph as a pair for tsort, which reports a cycle.
file(STRINGS ${dot} edges REGEX "// .* -> ")
set(pairs "")
foreach(edge IN LISTS edges)
  string(REGEX REPLACE ".*// (.*) -> (.*)$" "\\1 \\2" pair "${edge}")
  string(APPEND pairs "${pair}\n")
endforeach()
file(WRITE ${SCRATCH}/graph/edges.txt "${pairs}")
execute_process(COMMAND tsort ${SCRATCH}/graph/edges.txt
  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the libraries depend on each other in a cycle:\n${err}")
endif()

# What a layer depends on, directly or not: CMake writes one file per target.
set(forbidden_corvane_base Corvane::zlib Corvane::crypto)
set(forbidden_corvane_foundation Corvane::zlib Corvane::crypto)
set(forbidden_corvane_mail Corvane::zlib)
foreach(layer corvane_base corvane_foundation corvane_mail)
  file(STRINGS ${dot}.${layer} labels REGEX "label = ")
  foreach(forbidden IN LISTS forbidden_${layer})
    if(labels MATCHES "label = \"${forbidden}\"")
      message(FATAL_ERROR "${layer} depends on ${forbidden}")
    endif()
  endforeach()
endforeach()
message(STATUS "the library graph has no cycle; corvane_base and corvane_foundation need neither zlib nor OpenSSL, corvane_mail no zlib")
