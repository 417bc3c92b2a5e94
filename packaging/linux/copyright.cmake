# cmake -DSOURCE_DIR=<repo> -DFONT_LICENSE=<file> -DOUTPUT=<file> -P copyright.cmake: the
# package's machine-readable copyright file, with the full text of both licences.
function(license_paragraph name file out)
  file(READ "${file}" text)
  string(REGEX REPLACE "[ \t]+\n" "\n" text "${text}")
  string(STRIP "${text}" text)
  string(REGEX REPLACE "\n\n" "\n.\n" text "${text}")
  string(REGEX REPLACE "\n\n" "\n.\n" text "${text}")
  string(REPLACE "\n" "\n " text "${text}")
  set(${out} "License: ${name}\n ${text}\n" PARENT_SCOPE)
endfunction()

license_paragraph(MIT "${SOURCE_DIR}/LICENSE" ours)
license_paragraph(OFL-1.1 "${FONT_LICENSE}" fonts)
file(WRITE "${OUTPUT}"
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Quilmara
Comment: The control page's Fraunces fonts are built into the program.

Files: *
Copyright: 2026 Norvendale
License: MIT

Files: node_modules/@fontsource/fraunces/files/*
Copyright: 2020 The Fraunces Project Authors (github.com/undercasetype/Fraunces)
License: OFL-1.1

${ours}
${fonts}")
