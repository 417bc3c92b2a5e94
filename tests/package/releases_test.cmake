# The metainfo's releases as read from a Debian changelog: every entry, newest first, with its
# date and items (XML escaped), and a clear stop when the newest entry is not the project's
# version or an entry's date cannot be read.
#   cmake -DSOURCE_DIR=<tree> -DWORK=<scratch folder> -P releases_test.cmake
include(${SOURCE_DIR}/packaging/linux/releases.cmake)
file(MAKE_DIRECTORY ${WORK})
set(changelog ${WORK}/changelog)
file(WRITE ${changelog} [[
quilmara (1.1.0) stable; urgency=medium

  * Fixes & <improvements>; and more
  * An item on
    two lines.

 -- Norvendale <packages@norvendale.invalid>  Mon, 1 Feb 2027 10:00:00 +0000

quilmara (1.0.0) stable; urgency=medium

  * First release.

 -- Norvendale <packages@norvendale.invalid>  Wed, 16 Dec 2026 12:00:00 +0000
]])
quilmara_releases_from_changelog(${changelog} 1.1.0 releases)
set(expected [[
    <release version="1.1.0" date="2027-02-01">
      <description>
        <ul>
          <li>Fixes &amp; &lt;improvements&gt;; and more</li>
          <li>An item on two lines.</li>
        </ul>
      </description>
    </release>
    <release version="1.0.0" date="2026-12-16">
      <description>
        <ul>
          <li>First release.</li>
        </ul>
      </description>
    </release>
]])
if(NOT releases STREQUAL expected)
  message(FATAL_ERROR "releases read from the changelog:\n${releases}\nexpected:\n${expected}")
endif()

# The failures run in a child, where FATAL_ERROR ends only that run.
foreach(case "1.0.0|the newest entry is `1.1.0` but the project's version is 1.0.0"
             "1.2.0|add an entry for 1.2.0")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 version)
  list(GET case 1 message)
  file(WRITE ${WORK}/child.cmake
       "include(${SOURCE_DIR}/packaging/linux/releases.cmake)\n"
       "quilmara_releases_from_changelog(${changelog} ${version} out)\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -P ${WORK}/child.cmake RESULT_VARIABLE result
                  ERROR_VARIABLE errors)
  string(REGEX REPLACE "[ \n]+" " " errors "${errors}")
  string(FIND "${errors}" "${message}" found)
  if(result EQUAL 0 OR found EQUAL -1)
    message(FATAL_ERROR "version ${version}: expected a failure saying `${message}`, got ${result}: ${errors}")
  endif()
endforeach()

file(WRITE ${WORK}/bad-date "quilmara (1.0.0) stable; urgency=medium\n\n  * Item.\n\n -- N <n@n.invalid>  16 December 2026\n")
file(WRITE ${WORK}/child.cmake
     "include(${SOURCE_DIR}/packaging/linux/releases.cmake)\n"
     "quilmara_releases_from_changelog(${WORK}/bad-date 1.0.0 out)\n")
execute_process(COMMAND ${CMAKE_COMMAND} -P ${WORK}/child.cmake RESULT_VARIABLE result
                ERROR_VARIABLE errors)
string(REGEX REPLACE "[ \n]+" " " errors "${errors}")
if(result EQUAL 0 OR NOT errors MATCHES "cannot read the date")
  message(FATAL_ERROR "an unreadable date: expected a failure, got ${result}: ${errors}")
endif()
