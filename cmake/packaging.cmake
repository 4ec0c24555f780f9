# What `cmake --install` puts where and the packages of it: a .deb on POSIX systems
# (`cpack -G DEB`), one ZIP folder on Windows (`cpack -G ZIP`). Included by the top
# CMakeLists.txt after the targets and the documents (cmake/documents.cmake).
include(GNUInstallDirs)
if(NOT WIN32)
  install(TARGETS kavo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

set(CPACK_PACKAGE_CONTACT "the KAVO developers <kavo@localhost>")
# The Debian copyright file carries the terms of COPYING (the paragraph after its heading),
# each line indented as the format wants, an empty line as " .".
file(READ ${PROJECT_SOURCE_DIR}/COPYING KAVO_TERMS)
string(FIND "${KAVO_TERMS}" "\n\n" KAVO_TERMS_START)
math(EXPR KAVO_TERMS_START "${KAVO_TERMS_START} + 2")
string(SUBSTRING "${KAVO_TERMS}" ${KAVO_TERMS_START} -1 KAVO_TERMS)
string(STRIP "${KAVO_TERMS}" KAVO_TERMS)
string(REPLACE "\n\n" "\n.\n" KAVO_TERMS "${KAVO_TERMS}")
string(REPLACE "\n" "\n " KAVO_TERMS " ${KAVO_TERMS}")
configure_file(${PROJECT_SOURCE_DIR}/doc/copyright.in ${KAVO_PACKAGE_DIR}/copyright @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/COPYING)

if(WIN32)
  # The Windows package is one folder: kavo.exe with a README of its own for Windows, the terms
  # and the manual (its Windows lines) as text files in UTF-8 with a byte-order mark and CR LF
  # line ends (cmake/windows_text.cmake; `cpack -G ZIP` makes kavo-VERSION-win64.zip).
  find_program(KAVO_GROFF groff)
  if(NOT KAVO_GROFF)
    message(FATAL_ERROR "groff is needed to write the manual as text for Windows")
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/doc/README-windows.txt
                 ${KAVO_PACKAGE_DIR}/README-windows.txt @ONLY)
  set(KAVO_MANUAL_RENDERED ${KAVO_PACKAGE_DIR}/kavo-rendered.txt)
  add_custom_command(OUTPUT ${KAVO_MANUAL_RENDERED}
                     COMMAND ${KAVO_GROFF} -Kutf8 -man -Tutf8 -P-cbou ${KAVO_MAN_PAGE} > ${KAVO_MANUAL_RENDERED}
                     DEPENDS ${KAVO_MAN_PAGE} VERBATIM)
  set(KAVO_WINDOWS_TEXTS "")
  foreach(text README.txt:${KAVO_PACKAGE_DIR}/README-windows.txt
               kavo.txt:${KAVO_MANUAL_RENDERED}
               TERMS.txt:${PROJECT_SOURCE_DIR}/COPYING)
    string(REGEX REPLACE ":.*" "" text_name "${text}")
    string(REGEX REPLACE "^[^:]*:" "" text_source "${text}")
    set(text_output ${KAVO_PACKAGE_DIR}/windows/${text_name})
    add_custom_command(OUTPUT ${text_output}
                       COMMAND ${CMAKE_COMMAND} -DINPUT=${text_source} -DOUTPUT=${text_output}
                               -P ${PROJECT_SOURCE_DIR}/cmake/windows_text.cmake
                       DEPENDS ${text_source} ${PROJECT_SOURCE_DIR}/cmake/windows_text.cmake
                       VERBATIM)
    list(APPEND KAVO_WINDOWS_TEXTS ${text_output})
  endforeach()
  add_custom_target(kavo_windows_texts ALL DEPENDS ${KAVO_WINDOWS_TEXTS})
  install(TARGETS kavo RUNTIME DESTINATION .)
  install(FILES ${KAVO_WINDOWS_TEXTS} DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME kavo-${PROJECT_VERSION}-win64)
else()
  install(FILES ${KAVO_PACKAGE_DIR}/kavo.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/COPYING
                ${KAVO_PACKAGE_DIR}/copyright ${KAVO_PACKAGE_DIR}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(CPACK_PACKAGE_NAME kavo)
set(CPACK_PACKAGE_VENDOR "the KAVO developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "converter of RCM-PC98 Ver.2 songs from the MT-32 to the D-110")
set(CPACK_PACKAGE_DESCRIPTION [[
KAVO is for users of the PC-98 sequencer RCM-PC98 Ver.2 who own a Roland
D-110 sound module instead of (or beside) an MT-32. It turns a song made for
the MT-32, a sequence file (.RCP) with its control file (.CM6), into a D-110
song: a D-110 control file (.110), with the reverb mode, the rhythm-key
timbres, the timbres of the parts and patches, the PCM waves, the reverb
switches and the panning translated through four conversion tables, and a
copy of the sequence that names the new control file.

The conversion tables can be printed as an editable table text and loaded
back. A listing mode shows the title, size and control file of each song.
The messages are written in Shift-JIS, as the songs' own texts are, or in
UTF-8.
]])
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6")
# Debian ships its programs without their debugging symbols.
set(CPACK_STRIP_FILES ON)
include(CPack)
