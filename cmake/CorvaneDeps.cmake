# Libraries that have no mingw package in Debian; tools/setup.sh builds them
# for the target into CORVANE_DEPS. zlib comes from libz-mingw-w64-dev.

function(corvane_import_static target dir header)
  set(libs ${ARGN})
  if(NOT EXISTS ${dir}/include/${header})
    message(FATAL_ERROR "${dir} has no ${header}: run tools/setup.sh first")
  endif()
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  list(TRANSFORM libs PREPEND ${dir}/lib/)
  set_target_properties(${target} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES ${dir}/include
    INTERFACE_LINK_LIBRARIES "${libs}")
endfunction()

# The target's own zlib, the static library (FindZLIB would take the DLL import library).
add_library(Corvane::zlib INTERFACE IMPORTED GLOBAL)
set_target_properties(Corvane::zlib PROPERTIES
  INTERFACE_LINK_LIBRARIES /usr/${CORVANE_TRIPLE}/lib/libz.a)

corvane_import_static(Corvane::pcre2 ${CORVANE_DEPS}/pcre2-current pcre2.h libpcre2-16.a)
set_property(TARGET Corvane::pcre2 APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS
  PCRE2_STATIC PCRE2_CODE_UNIT_WIDTH=16)

corvane_import_static(Corvane::crypto ${CORVANE_DEPS}/openssl-current openssl/evp.h libcrypto.a)
set_property(TARGET Corvane::crypto APPEND PROPERTY INTERFACE_LINK_LIBRARIES ws2_32 crypt32 bcrypt)

# The DLL pair the mail component loads at run time; installed beside the programs.
set(CORVANE_OPENSSL_DLLS
  ${CORVANE_DEPS}/openssl-current/bin/libcrypto-3-x64.dll
  ${CORVANE_DEPS}/openssl-current/bin/libssl-3-x64.dll)
