# Builds the Windows installer from a folder of files to install, with makensis:
#   cmake -DAPP_DIR=<folder> -DVERSION=<x.y.z> -DOUTPUT=<installer.exe> -P make_installer.cmake
# The folder holds quilmara.exe and whatever windeployqt put beside it. Runs the same on a
# Windows build machine and on Linux (Debian's nsis package); MAKENSIS names the tool when it is
# not on the PATH. Prints the installer's size.
cmake_minimum_required(VERSION 3.25)

foreach(required APP_DIR VERSION OUTPUT)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "make_installer.cmake: -D${required}=... is required")
  endif()
endforeach()
if(NOT EXISTS "${APP_DIR}/quilmara.exe")
  message(FATAL_ERROR "make_installer.cmake: ${APP_DIR} has no quilmara.exe")
endif()
if(NOT VERSION MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+$")
  # The installer's version resource takes numbers only.
  message(FATAL_ERROR "make_installer.cmake: VERSION must be MAJOR.MINOR.PATCH, got `${VERSION}`")
endif()
if(NOT MAKENSIS)
  find_program(MAKENSIS NAMES makensis PATHS "$ENV{ProgramFiles\(x86\)}/NSIS" REQUIRED)
endif()

get_filename_component(APP_DIR "${APP_DIR}" ABSOLUTE)
get_filename_component(OUTPUT "${OUTPUT}" ABSOLUTE)
get_filename_component(work "${OUTPUT}" DIRECTORY)
get_filename_component(stem "${OUTPUT}" NAME_WLE)
file(MAKE_DIRECTORY "${work}")

# What the installer writes and what the uninstaller removes: exactly the folder's files, so
# that an uninstall never deletes anything it did not install.
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${APP_DIR}" "${APP_DIR}/*")
list(SORT files)
set(install "")
set(uninstall "")
set(installed "")
set(folders "")
set(current_folder "-")
foreach(file IN LISTS files)
  get_filename_component(folder "${file}" DIRECTORY)
  string(REPLACE "/" "\\" windows_file "${file}")
  string(REPLACE "/" "\\" windows_folder "${folder}")
  if(NOT folder STREQUAL current_folder)
    string(APPEND install "SetOutPath \"$INSTDIR\\${windows_folder}\"\n")
    set(current_folder "${folder}")
  endif()
  string(APPEND install "File \"${APP_DIR}/${file}\"\n")
  string(APPEND uninstall "Delete \"$INSTDIR\\${windows_file}\"\n")
  string(APPEND installed "${windows_file}\r\n")
  while(folder)
    list(APPEND folders "${folder}")
    get_filename_component(folder "${folder}" DIRECTORY)
  endwhile()
endforeach()
# Deepest folders first, each removed only when empty.
list(REMOVE_DUPLICATES folders)
list(SORT folders)
list(REVERSE folders)
foreach(folder IN LISTS folders)
  string(REPLACE "/" "\\" windows_folder "${folder}")
  string(APPEND uninstall "RMDir \"$INSTDIR\\${windows_folder}\"\n")
  string(APPEND installed "${windows_folder}\\\r\n")
endforeach()
file(WRITE "${work}/${stem}-files.nsh" "${install}")
file(WRITE "${work}/${stem}-unfiles.nsh" "${uninstall}")
# The same list as data, installed beside the program: the next version's installer removes what
# this one installed before it installs its own files. A folder's line ends with "\".
file(WRITE "${work}/${stem}-installed.txt" "${installed}")

execute_process(
  COMMAND "${MAKENSIS}" -V2 -WX -INPUTCHARSET UTF8 "-DVERSION=${VERSION}"
          "-DFILES_NSH=${work}/${stem}-files.nsh" "-DUNFILES_NSH=${work}/${stem}-unfiles.nsh"
          "-DINSTALLED_TXT=${work}/${stem}-installed.txt"
          "-DOUTFILE=${OUTPUT}" "${CMAKE_CURRENT_LIST_DIR}/quilmara.nsi"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "makensis failed (${result})")
endif()
file(SIZE "${OUTPUT}" size)
math(EXPR kib "(${size} + 1023) / 1024")
message(STATUS "Installer ${OUTPUT}: ${size} bytes (${kib} KiB)")
