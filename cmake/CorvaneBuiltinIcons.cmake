# Script mode (cmake -P): writes the C++ source that holds the designed icons,
# every ICON_DIR/*.svg under its file name without ".svg", sorted by name.
#   cmake -DICON_DIR=<folder> -DOUTPUT=<file.cpp> -P CorvaneBuiltinIcons.cmake
# The pictures go in as raw string literals, byte for byte; the delimiter is
# checked against each file, as transforms such as "rotate(45)" put ')"' into
# ordinary SVG text.
cmake_minimum_required(VERSION 3.25)

if(NOT ICON_DIR OR NOT OUTPUT)
  message(FATAL_ERROR "ICON_DIR and OUTPUT are required")
endif()

set(delim "CvIcon")
file(GLOB files LIST_DIRECTORIES false RELATIVE ${ICON_DIR} ${ICON_DIR}/*.svg)
list(SORT files)
if(NOT files)
  message(FATAL_ERROR "${ICON_DIR} holds no icons")
endif()

get_filename_component(from ${ICON_DIR} NAME)
set(text "// Generated from the icons in \"${from}\" by CorvaneBuiltinIcons.cmake: edit the icons, not this file.\n")
string(APPEND text "#include \"ui/Icons.h\"\n\nnamespace IconsDetail {\n\nnamespace {\n\nconst TBuiltinIcon kIcons[] = {\n")
foreach(file IN LISTS files)
  string(REGEX REPLACE "\\.svg$" "" name "${file}")
  if(NOT name MATCHES "^[A-Za-z0-9_-]+$")
    message(FATAL_ERROR "${ICON_DIR}/${file}: an icon name is letters, digits, \"-\" and \"_\"")
  endif()
  file(READ ${ICON_DIR}/${file} svg)
  string(FIND "${svg}" ")${delim}\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${ICON_DIR}/${file} contains \")${delim}\"\", which ends the literal")
  endif()
  string(APPEND text "    {L\"${name}\",\n     R\"${delim}(${svg})${delim}\"},\n")
endforeach()
string(APPEND text "};\n\n}  // namespace\n\nstd::span<const TBuiltinIcon> BuiltinIconTable() { return kIcons; }\n\n}  // namespace IconsDetail\n")

# Whole or not at all: a half-written source would fail the build puzzlingly.
file(WRITE ${OUTPUT}.tmp "${text}")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
