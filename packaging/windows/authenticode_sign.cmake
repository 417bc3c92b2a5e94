# Signs a Windows program in place with an Authenticode signature (SHA-256), with osslsigncode:
#   cmake -DFILE=<program.exe> -DCERT=<certificate chain, PEM or DER> -DKEY=<private key>
#         [-DPASSWORD_FILE=<file holding the key's password>] [-DTIMESTAMP_URL=<RFC 3161 server>]
#         [-DDESCRIPTION=<text>] [-DURL=<address>] [-DOSSLSIGNCODE=<tool>] -P authenticode_sign.cmake
# osslsigncode reads the password from its file itself: it is never on a command line or in a log.
# make_installer.cmake runs this for the program, the uninstaller (while makensis builds it) and
# the installer.
cmake_minimum_required(VERSION 3.25)

foreach(required FILE CERT KEY)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "authenticode_sign.cmake: -D${required}=... is required")
  endif()
endforeach()
if(NOT OSSLSIGNCODE)
  find_program(OSSLSIGNCODE osslsigncode REQUIRED)
endif()

set(options -h sha256 -certs "${CERT}" -key "${KEY}")
if(PASSWORD_FILE)
  list(APPEND options -readpass "${PASSWORD_FILE}")
endif()
if(TIMESTAMP_URL)
  list(APPEND options -ts "${TIMESTAMP_URL}")
endif()
if(DESCRIPTION)
  list(APPEND options -n "${DESCRIPTION}")
endif()
if(URL)
  list(APPEND options -i "${URL}")
endif()

set(signed "${FILE}.signing")
file(REMOVE "${signed}")
execute_process(COMMAND "${OSSLSIGNCODE}" sign ${options} -in "${FILE}" -out "${signed}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  file(REMOVE "${signed}")
  message(FATAL_ERROR "Authenticode signing of ${FILE} failed (${result}):\n${output}")
endif()
file(RENAME "${signed}" "${FILE}")
