# How every executable of the suite is made: warnings, the shared manifest and
# a version resource of its own.

set(CORVANE_YEAR 2026)

function(corvane_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wnon-virtual-dtor)
  if(CORVANE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Windows settings for code of ours; libraries link it to pass it on.
add_library(corvane_options INTERFACE)
target_compile_definitions(corvane_options INTERFACE
  UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00 WINVER=0x0A00)
target_include_directories(corvane_options INTERFACE ${CMAKE_SOURCE_DIR})

# corvane_library(NAME [SOURCES ...] [LIBS ...]): one static library; a layer
# of the top-level CMakeLists.txt starts without sources, and the folders add
# theirs (target_sources).
function(corvane_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_link_libraries(${name} PUBLIC corvane_options ${A_LIBS})
  corvane_warnings(${name})
endfunction()

# corvane_executable(NAME DESCRIPTION text SOURCES ... [LIBS ...] [OUTPUT_NAME n]
#                    [GUI] [UNICODE_ENTRY] [PROGRAM] [VERSION v])
# PROGRAM marks one of the suite's programs: it is built into bin/ and
# installed into the program folder.
function(corvane_executable name)
  cmake_parse_arguments(A "GUI;UNICODE_ENTRY;PROGRAM" "DESCRIPTION;OUTPUT_NAME;VERSION" "SOURCES;LIBS" ${ARGN})
  if(NOT A_VERSION)
    set(A_VERSION ${PROJECT_VERSION})
  endif()
  if(A_GUI)
    add_executable(${name} WIN32 ${A_SOURCES})
  else()
    add_executable(${name} ${A_SOURCES})
  endif()
  if(A_OUTPUT_NAME)
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${A_OUTPUT_NAME})
  else()
    set(A_OUTPUT_NAME ${name})
  endif()
  if(A_UNICODE_ENTRY)
    target_link_options(${name} PRIVATE -municode)
  endif()
  target_link_libraries(${name} PRIVATE corvane_options ${A_LIBS})
  corvane_warnings(${name})

  set(CV_NAME ${A_OUTPUT_NAME})
  set(CV_DESCRIPTION "${A_DESCRIPTION}")
  set(CV_VERSION ${A_VERSION})
  string(REPLACE "." "," CV_VERSION_COMMAS ${A_VERSION})
  set(CV_MANIFEST ${CMAKE_SOURCE_DIR}/cmake/app.manifest)
  set(CV_YEAR ${CORVANE_YEAR})
  configure_file(${CMAKE_SOURCE_DIR}/cmake/program.rc.in
                 ${CMAKE_CURRENT_BINARY_DIR}/${name}.rc @ONLY)
  target_sources(${name} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${name}.rc)
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${name}.rc PROPERTIES
    OBJECT_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/app.manifest)
  set_property(GLOBAL APPEND PROPERTY CORVANE_EXECUTABLES ${name})

  if(A_PROGRAM)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
    install(TARGETS ${name} RUNTIME DESTINATION .)
  endif()
endfunction()

# The folder a program of the build tree is built into.
function(corvane_runtime_dir out target)
  get_target_property(dir ${target} RUNTIME_OUTPUT_DIRECTORY)
  if(NOT dir)
    get_target_property(dir ${target} BINARY_DIR)
  endif()
  set(${out} ${dir} PARENT_SCOPE)
endfunction()

# The Windows form of a path of this machine, as programs under Wine see it.
function(corvane_wine_path out path)
  string(REPLACE "/" "\\" win "${path}")
  set(${out} "Z:${win}" PARENT_SCOPE)
endfunction()

# Every executable we build must carry the manifest and a version resource;
# one test checks them all (see tests/CMakeLists.txt).
function(corvane_check_resources)
  if(NOT CORVANE_TESTS)
    return()
  endif()
  get_property(exes GLOBAL PROPERTY CORVANE_EXECUTABLES)
  set(files "")
  foreach(exe IN LISTS exes)
    list(APPEND files "$<TARGET_FILE:${exe}>")
  endforeach()
  add_test(NAME resources COMMAND resource_check ${files})
  # Reading every executable's resources under Wine took over 300 s with a
  # load of 38 on 8 cores (two thirds done): the time-out only guards
  # against a hung check.
  set_tests_properties(resources PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 900)
endfunction()
