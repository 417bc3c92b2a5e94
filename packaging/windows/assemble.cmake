# Puts together the folder that the installer installs, on a Windows build machine:
#   cmake -DEXE=<built quilmara.exe> -DAPP_DIR=<folder> -DWINDEPLOYQT=<windeployqt.exe>
#         -DEXTRA_FILES=<file;file> -P assemble.cmake
# The program, the libraries the build put beside it (vcpkg copies its DLLs there), the extra
# files (the fonts' licence and the C++ runtime), then whatever Qt needs, by windeployqt.
cmake_minimum_required(VERSION 3.25)

foreach(required EXE APP_DIR WINDEPLOYQT)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "assemble.cmake: -D${required}=... is required")
  endif()
endforeach()

file(REMOVE_RECURSE "${APP_DIR}")
file(MAKE_DIRECTORY "${APP_DIR}")
get_filename_component(build_dir "${EXE}" DIRECTORY)
file(GLOB libraries "${build_dir}/*.dll")
file(COPY "${EXE}" ${libraries} ${EXTRA_FILES} DESTINATION "${APP_DIR}")

# Qt's own translations of the program's languages (QT_TRANSLATIONS, e.g. "fr") go into
# translations/ beside the program, where app/language.cpp looks for them.
if(QT_TRANSLATIONS)
  set(translations --translations ${QT_TRANSLATIONS})
else()
  set(translations --no-translations)
endif()
execute_process(
  COMMAND "${WINDEPLOYQT}" --release ${translations} --no-system-d3d-compiler --no-opengl-sw
          --no-compiler-runtime "${APP_DIR}/quilmara.exe"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "windeployqt failed (${result})")
endif()
