# One rule for the files that exist once per system: <name>_linux.cpp or <name>_windows.cpp, or
# <name>_x11.cpp where the X server itself is the point. QUILMARA_SYSTEM names the system this
# build is for; every folder takes its files from it, mostly through quilmara_system_sources().
if(WIN32)
  set(QUILMARA_SYSTEM windows)
else()
  set(QUILMARA_SYSTEM linux)
endif()

# quilmara_system_sources(<var> <name>...): appends to <var> this system's file of each <name>,
# <name>_${QUILMARA_SYSTEM}.cpp, or on Linux <name>_x11.cpp where that is the one there is.
function(quilmara_system_sources var)
  set(files ${${var}})
  foreach(name IN LISTS ARGN)
    set(file ${name}_${QUILMARA_SYSTEM}.cpp)
    if(QUILMARA_SYSTEM STREQUAL "linux" AND NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${file})
      set(file ${name}_x11.cpp)
    endif()
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${file})
      message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}: no file of ${name} for ${QUILMARA_SYSTEM}")
    endif()
    list(APPEND files ${file})
  endforeach()
  set(${var} ${files} PARENT_SCOPE)
endfunction()
