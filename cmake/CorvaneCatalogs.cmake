# Message catalogues: templates extracted from the code, translations
# compiled at build time and installed as the programs read them,
#
#   <program folder>/locale/<lang>/LC_MESSAGES/<domain>.mo
#
# Sources (folder locale/ of the checkout):
#   locale/<domain>.pot        the template of a domain (target catalog_update)
#   locale/<lang>/<domain>.po  its translation into <lang>
#
# Which text goes into which domain:
#   _("...") in platform/, foundation/, files/, archive/ -> Units
#   _("...") anywhere else                           -> default
#   dgettext(L"<domain>", L"...") anywhere           -> <domain>
# and the same for the markers of form design texts, N_("...") as _() and
# DN_(L"<domain>", L"...") as dgettext().
# A dgettext domain must be listed in CORVANE_TEXT_DOMAINS.
#
# Targets:
#   corvane_catalogs  (all) the templates in <build>/catalog-templates and the
#                     .mo files in <build>/locale
#   catalog_update    copies the templates into locale/ and merges every .po
#                     with its template (new texts appear untranslated)
# corvane_catalogs_beside(<target>) puts the .mo files beside a program that
# is run from the build tree (a test), so it shows translations.
#
# The same file runs in script mode (cmake -P) for the steps that need more
# than one tool call.

if(CMAKE_SCRIPT_MODE_FILE)
  # ---- script mode --------------------------------------------------------
  cmake_minimum_required(VERSION 3.25)
  function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
      list(JOIN ARGN " " cmd)
      message(FATAL_ERROR "${cmd}\n${out}${err}")
    endif()
  endfunction()

  if(MODE STREQUAL "template")
    # DOMAIN, KIND (marker: _() texts; context: dgettext texts of DOMAIN),
    # FILES_FROM, OUTPUT, KNOWN_DOMAINS, XGETTEXT, MSGGREP
    set(common -L C++ --from-code=UTF-8 --force-po --add-comments=TRANSLATORS:
        --package-name=Corvane --msgid-bugs-address= --files-from=${FILES_FROM})
    if(KIND STREQUAL "marker")
      run(${XGETTEXT} ${common} -k -k_ -kN_ -o ${OUTPUT}.tmp)
    else()
      # The domain is the call's first argument: extract it as the context,
      # keep this domain's entries and drop the context again.
      run(${XGETTEXT} ${common} -k -kdgettext:1c,2 -kDN_:1c,2 -o ${OUTPUT}.all)
      file(READ ${OUTPUT}.all all)
      string(REPLACE "charset=CHARSET" "charset=UTF-8" all "${all}")
      file(WRITE ${OUTPUT}.all "${all}")
      string(REGEX MATCHALL "\nmsgctxt \"[^\"\n]*\"" contexts "${all}")
      foreach(c IN LISTS contexts)
        string(REGEX REPLACE "\nmsgctxt \"([^\"\n]*)\"" "\\1" name "${c}")
        if(NOT name IN_LIST KNOWN_DOMAINS)
          message(FATAL_ERROR "dgettext with the domain \"${name}\", which is not listed in CORVANE_TEXT_DOMAINS")
        endif()
      endforeach()
      run(${MSGGREP} --force-po --msgctxt --regexp=^${DOMAIN}$ -o ${OUTPUT}.tmp ${OUTPUT}.all)
      file(READ ${OUTPUT}.tmp pot)
      string(REGEX REPLACE "\nmsgctxt \"[^\"\n]*\"\n" "\n" pot "${pot}")
      file(WRITE ${OUTPUT}.tmp "${pot}")
      file(REMOVE ${OUTPUT}.all)
    endif()
    file(READ ${OUTPUT}.tmp pot)
    string(REPLACE "charset=CHARSET" "charset=UTF-8" pot "${pot}")
    file(WRITE ${OUTPUT}.tmp "${pot}")
    file(RENAME ${OUTPUT}.tmp ${OUTPUT})
  elseif(MODE STREQUAL "update")
    # TEMPLATES (folder of the fresh templates), SOURCE (locale/), DOMAINS,
    # MSGMERGE, MSGINIT
    file(GLOB langs LIST_DIRECTORIES true RELATIVE ${SOURCE} ${SOURCE}/*)
    foreach(domain IN LISTS DOMAINS)
      file(COPY_FILE ${TEMPLATES}/${domain}.pot ${SOURCE}/${domain}.pot ONLY_IF_DIFFERENT)
      foreach(lang IN LISTS langs)
        if(NOT IS_DIRECTORY ${SOURCE}/${lang})
          continue()
        endif()
        set(po ${SOURCE}/${lang}/${domain}.po)
        if(EXISTS ${po})
          run(${MSGMERGE} --quiet --update --backup=none --sort-by-file ${po} ${SOURCE}/${domain}.pot)
        else()
          run(${MSGINIT} --no-translator --locale=${lang}.UTF-8 --input=${SOURCE}/${domain}.pot --output-file=${po})
        endif()
      endforeach()
    endforeach()
  else()
    message(FATAL_ERROR "unknown MODE ${MODE}")
  endif()
  return()
endif()

# ---- configure mode -------------------------------------------------------
find_program(CORVANE_XGETTEXT xgettext REQUIRED)
find_program(CORVANE_MSGFMT msgfmt REQUIRED)
find_program(CORVANE_MSGGREP msggrep REQUIRED)
find_program(CORVANE_MSGMERGE msgmerge REQUIRED)
find_program(CORVANE_MSGINIT msginit REQUIRED)

set(CORVANE_TEXT_DOMAINS default Units dialogs dialogs-svg)
set(CORVANE_CATALOGS_SCRIPT ${CMAKE_CURRENT_LIST_FILE})
set(CORVANE_LOCALE_SOURCE ${CMAKE_SOURCE_DIR}/locale)
set(CORVANE_LOCALE_DIR ${CMAKE_BINARY_DIR}/locale)
set(CORVANE_TEMPLATE_DIR ${CMAKE_BINARY_DIR}/catalog-templates)

function(corvane_catalog_sources out)
  set(files "")
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}
         ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.h)
    list(APPEND files ${found})
  endforeach()
  list(SORT files)
  set(${out} ${files} PARENT_SCOPE)
endfunction()

function(corvane_catalogs)
  # The shared subsystems' own texts, and the texts of the programs and
  # dialogs; every folder of product code takes part in the dgettext scan.
  set(shared_dirs platform foundation files archive)
  set(other_dirs ui mail tasksched apps)
  corvane_catalog_sources(shared_files ${shared_dirs})
  corvane_catalog_sources(other_files ${other_dirs})
  set(all_files ${shared_files} ${other_files})
  file(MAKE_DIRECTORY ${CORVANE_TEMPLATE_DIR})

  set(outputs "")
  foreach(domain IN LISTS CORVANE_TEXT_DOMAINS)
    if(domain STREQUAL "Units")
      set(kind marker)
      set(files ${shared_files})
    elseif(domain STREQUAL "default")
      set(kind marker)
      set(files ${other_files})
    else()
      set(kind context)
      set(files ${all_files})
    endif()
    set(list ${CORVANE_TEMPLATE_DIR}/${domain}.files)
    list(JOIN files "\n" text)
    file(CONFIGURE OUTPUT ${list} CONTENT "${text}\n" @ONLY)
    set(pot ${CORVANE_TEMPLATE_DIR}/${domain}.pot)
    list(TRANSFORM files PREPEND ${CMAKE_SOURCE_DIR}/ OUTPUT_VARIABLE deps)
    add_custom_command(OUTPUT ${pot}
      COMMAND ${CMAKE_COMMAND} -DMODE=template -DDOMAIN=${domain} -DKIND=${kind}
              -DFILES_FROM=${list} -DOUTPUT=${pot} "-DKNOWN_DOMAINS=${CORVANE_TEXT_DOMAINS}"
              -DXGETTEXT=${CORVANE_XGETTEXT} -DMSGGREP=${CORVANE_MSGGREP} -P ${CORVANE_CATALOGS_SCRIPT}
      DEPENDS ${deps} ${list} ${CORVANE_CATALOGS_SCRIPT}
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
      COMMENT "Extracting the texts of the domain ${domain}"
      VERBATIM)
    list(APPEND outputs ${pot})
  endforeach()

  set(mos "")
  file(GLOB pos CONFIGURE_DEPENDS RELATIVE ${CORVANE_LOCALE_SOURCE} ${CORVANE_LOCALE_SOURCE}/*/*.po)
  foreach(po IN LISTS pos)
    get_filename_component(lang ${po} DIRECTORY)
    get_filename_component(domain ${po} NAME_WE)
    set(mo ${CORVANE_LOCALE_DIR}/${lang}/LC_MESSAGES/${domain}.mo)
    add_custom_command(OUTPUT ${mo}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CORVANE_LOCALE_DIR}/${lang}/LC_MESSAGES
      COMMAND ${CORVANE_MSGFMT} --check-header --check-domain -o ${mo} ${CORVANE_LOCALE_SOURCE}/${po}
      DEPENDS ${CORVANE_LOCALE_SOURCE}/${po}
      COMMENT "Compiling the catalogue ${lang}/${domain}"
      VERBATIM)
    list(APPEND outputs ${mo})
    list(APPEND mos ${mo})
  endforeach()

  add_custom_target(corvane_catalogs ALL DEPENDS ${outputs})
  set(CORVANE_CATALOG_FILES ${mos} PARENT_SCOPE)
  add_custom_target(catalog_update
    COMMAND ${CMAKE_COMMAND} -DMODE=update -DTEMPLATES=${CORVANE_TEMPLATE_DIR} -DSOURCE=${CORVANE_LOCALE_SOURCE}
            "-DDOMAINS=${CORVANE_TEXT_DOMAINS}" -DMSGMERGE=${CORVANE_MSGMERGE} -DMSGINIT=${CORVANE_MSGINIT}
            -P ${CORVANE_CATALOGS_SCRIPT}
    DEPENDS corvane_catalogs
    COMMENT "Updating the templates and translations in locale/"
    VERBATIM)
  install(DIRECTORY ${CORVANE_LOCALE_DIR}/ DESTINATION locale FILES_MATCHING PATTERN "*.mo")
endfunction()

# The compiled catalogues beside a program of the build tree.
function(corvane_catalogs_beside target)
  corvane_runtime_dir(dir ${target})
  # Programs that share a folder share its copies.
  string(MAKE_C_IDENTIFIER "catalogs_in_${dir}" key)
  get_property(shared GLOBAL PROPERTY ${key})
  if(shared)
    add_dependencies(${target} ${shared})
    return()
  endif()
  set_property(GLOBAL PROPERTY ${key} ${target}_catalogs)
  set(copies "")
  foreach(mo IN LISTS CORVANE_CATALOG_FILES)
    file(RELATIVE_PATH rel ${CORVANE_LOCALE_DIR} ${mo})
    add_custom_command(OUTPUT ${dir}/locale/${rel}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${mo} ${dir}/locale/${rel}
      DEPENDS ${mo}
      VERBATIM)
    list(APPEND copies ${dir}/locale/${rel})
  endforeach()
  add_custom_target(${target}_catalogs DEPENDS ${copies})
  add_dependencies(${target}_catalogs corvane_catalogs)
  add_dependencies(${target} ${target}_catalogs)
endfunction()

corvane_catalogs()
