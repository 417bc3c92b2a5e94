# Builds the Windows installer from a folder of files to install, with makensis:
#   cmake -DAPP_DIR=<folder> -DVERSION=<x.y.z> -DHOMEPAGE=<https://...> -DOUTPUT=<installer.exe>
#         -P make_installer.cmake
# The folder holds quilmara.exe and whatever windeployqt put beside it. Runs the same on a
# Windows build machine and on Linux (Debian's nsis package); MAKENSIS names the tool when it is
# not on the PATH. Prints the installer's size.
#
# Authenticode: given a code-signing certificate and its key, as -D settings or environment
# variables of the same names (QUILMARA_AUTHENTICODE_CERT, QUILMARA_AUTHENTICODE_KEY, and
# optionally QUILMARA_AUTHENTICODE_PASSWORD_FILE, a file holding the key's password, and
# QUILMARA_AUTHENTICODE_TIMESTAMP_URL), quilmara.exe, the uninstaller and then the installer are
# signed with osslsigncode (SHA-256), so that the installer carries signed files and is signed
# itself. Without them everything is built unsigned, and one line says so.
cmake_minimum_required(VERSION 3.25)

foreach(required APP_DIR VERSION HOMEPAGE OUTPUT)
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

foreach(setting CERT KEY PASSWORD_FILE TIMESTAMP_URL)
  set(name QUILMARA_AUTHENTICODE_${setting})
  if(NOT DEFINED ${name} AND DEFINED ENV{${name}})
    set(${name} "$ENV{${name}}")
  endif()
endforeach()
set(sign_nsh "${work}/${stem}-sign.nsh")
file(REMOVE_RECURSE "${sign_nsh}" "${work}/${stem}-signed")
set(program "${APP_DIR}/quilmara.exe")
if(QUILMARA_AUTHENTICODE_CERT OR QUILMARA_AUTHENTICODE_KEY)
  foreach(file CERT KEY PASSWORD_FILE)
    set(name QUILMARA_AUTHENTICODE_${file})
    if(NOT ${name} AND NOT file STREQUAL "PASSWORD_FILE")
      message(FATAL_ERROR "make_installer.cmake: Authenticode signing needs both "
                          "QUILMARA_AUTHENTICODE_CERT and QUILMARA_AUTHENTICODE_KEY; ${name} is not set")
    endif()
    if(${name} AND NOT EXISTS "${${name}}")
      message(FATAL_ERROR "make_installer.cmake: ${name} names `${${name}}`, which does not exist")
    endif()
  endforeach()
  if(NOT OSSLSIGNCODE)
    find_program(OSSLSIGNCODE osslsigncode REQUIRED)
  endif()
  set(sign_settings "-DOSSLSIGNCODE=${OSSLSIGNCODE}" -DDESCRIPTION=Quilmara "-DURL=${HOMEPAGE}")
  foreach(setting CERT KEY PASSWORD_FILE TIMESTAMP_URL)
    list(APPEND sign_settings "-D${setting}=${QUILMARA_AUTHENTICODE_${setting}}")
  endforeach()
  set(sign_script "${CMAKE_CURRENT_LIST_DIR}/authenticode_sign.cmake")
  # The program is signed in a copy, so that the folder stays as it was given.
  set(program "${work}/${stem}-signed/quilmara.exe")
  file(COPY "${APP_DIR}/quilmara.exe" DESTINATION "${work}/${stem}-signed")
  execute_process(COMMAND "${CMAKE_COMMAND}" ${sign_settings} "-DFILE=${program}" -P "${sign_script}"
                  COMMAND_ERROR_IS_FATAL ANY)
  # makensis has the uninstaller it writes into the installer signed before it compresses it.
  set(command "\"${CMAKE_COMMAND}\"")
  foreach(argument IN LISTS sign_settings)
    string(APPEND command " \"${argument}\"")
  endforeach()
  file(WRITE "${sign_nsh}"
       "!uninstfinalize '${command} \"-DFILE=%1\" -P \"${sign_script}\"' = 0\n")
endif()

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
  if(file STREQUAL "quilmara.exe")
    string(APPEND install "File \"${program}\"\n")
  else()
    string(APPEND install "File \"${APP_DIR}/${file}\"\n")
  endif()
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

set(sign_define "")
if(EXISTS "${sign_nsh}")
  set(sign_define "-DSIGN_NSH=${sign_nsh}")
endif()
execute_process(
  COMMAND "${MAKENSIS}" -V2 -WX -INPUTCHARSET UTF8 "-DVERSION=${VERSION}" "-DHOMEPAGE=${HOMEPAGE}"
          ${sign_define}
          "-DFILES_NSH=${work}/${stem}-files.nsh" "-DUNFILES_NSH=${work}/${stem}-unfiles.nsh"
          "-DINSTALLED_TXT=${work}/${stem}-installed.txt"
          "-DOUTFILE=${OUTPUT}" "${CMAKE_CURRENT_LIST_DIR}/quilmara.nsi"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "makensis failed (${result})")
endif()
if(EXISTS "${sign_nsh}")
  execute_process(COMMAND "${CMAKE_COMMAND}" ${sign_settings} "-DFILE=${OUTPUT}" -P "${sign_script}"
                  COMMAND_ERROR_IS_FATAL ANY)
  message(STATUS "Authenticode-signed (SHA-256): quilmara.exe, the uninstaller and the installer")
else()
  message(STATUS "Not Authenticode-signed: no QUILMARA_AUTHENTICODE_CERT and QUILMARA_AUTHENTICODE_KEY given")
endif()
file(SIZE "${OUTPUT}" size)
math(EXPR kib "(${size} + 1023) / 1024")
message(STATUS "Installer ${OUTPUT}: ${size} bytes (${kib} KiB)")
