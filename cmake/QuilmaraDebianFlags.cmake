# QUILMARA_DPKG_BUILDFLAGS: compile and link with the hardening flags Debian builds its packages
# with, as dpkg-buildflags gives them (fortified functions, stack protector, format checks,
# read-only relocations bound at start). The release preset turns it on, so the program the tests
# run is the one the package ships. -g and -O2 are left to the build type, and the file prefix
# map, which names the folder the build runs in, is left out so that compiler caches stay shared
# between checkouts.
option(QUILMARA_DPKG_BUILDFLAGS "Compile and link with the hardening flags of dpkg-buildflags" OFF)
if(NOT QUILMARA_DPKG_BUILDFLAGS)
  return()
endif()
if(QUILMARA_SANITIZE)
  message(FATAL_ERROR "QUILMARA_DPKG_BUILDFLAGS and QUILMARA_SANITIZE do not go together")
endif()

find_program(QUILMARA_DPKG_BUILDFLAGS_PROGRAM dpkg-buildflags REQUIRED)
function(quilmara_dpkg_flags kind out)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
            ${QUILMARA_DPKG_BUILDFLAGS_PROGRAM} --get ${kind}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  list(FILTER flags EXCLUDE REGEX "^(-g|-O[0-9s]?|-ffile-prefix-map=.*)$")
  set(${out} ${flags} PARENT_SCOPE)
endfunction()

quilmara_dpkg_flags(CPPFLAGS cpp_flags)
add_compile_options(${cpp_flags})
foreach(language C CXX)
  quilmara_dpkg_flags(${language}FLAGS language_flags)
  foreach(flag IN LISTS language_flags)
    add_compile_options($<$<COMPILE_LANGUAGE:${language}>:${flag}>)
  endforeach()
endforeach()
quilmara_dpkg_flags(LDFLAGS link_flags)
add_link_options(${link_flags})
message(STATUS "dpkg-buildflags: ${cpp_flags} ${language_flags} ${link_flags}")
