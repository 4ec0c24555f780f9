# The documents of the program: the manual page for this build's platform, and the manual page
# and the changelog compressed as Debian wants them (target kavo_docs). The packages take them
# from KAVO_MAN_PAGE and KAVO_PACKAGE_DIR (cmake/packaging.cmake).

# The man page carries the project's version. Its lines that begin with @POSIX@ or @WINDOWS@
# belong to that build's manual only: this build's lose the mark, the other's are left out.
if(WIN32)
  set(KAVO_MAN_KEPT WINDOWS)
  set(KAVO_MAN_LEFT_OUT POSIX)
else()
  set(KAVO_MAN_KEPT POSIX)
  set(KAVO_MAN_LEFT_OUT WINDOWS)
endif()
file(READ ${PROJECT_SOURCE_DIR}/doc/kavo.1.in KAVO_MAN_SOURCE)
string(REGEX REPLACE "\n@${KAVO_MAN_LEFT_OUT}@[^\n]*" "" KAVO_MAN_SOURCE "${KAVO_MAN_SOURCE}")
string(REPLACE "\n@${KAVO_MAN_KEPT}@" "\n" KAVO_MAN_SOURCE "${KAVO_MAN_SOURCE}")
file(WRITE ${PROJECT_BINARY_DIR}/kavo.1.platform "${KAVO_MAN_SOURCE}")
configure_file(${PROJECT_BINARY_DIR}/kavo.1.platform ${PROJECT_BINARY_DIR}/kavo.1 @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/doc/kavo.1.in)
set(KAVO_MAN_PAGE ${PROJECT_BINARY_DIR}/kavo.1)
set(KAVO_PACKAGE_DIR ${PROJECT_BINARY_DIR}/package)

# The manual page and the changelog are installed compressed, as Debian wants them; gzip -n
# leaves out the name and time, so the same sources give the same package.
find_program(KAVO_GZIP gzip)
if(NOT KAVO_GZIP)
  message(FATAL_ERROR "gzip is needed to compress the manual page and the changelog")
endif()
add_custom_command(
  OUTPUT ${KAVO_PACKAGE_DIR}/kavo.1.gz ${KAVO_PACKAGE_DIR}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${KAVO_MAN_PAGE} ${KAVO_PACKAGE_DIR}/kavo.1
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/doc/changelog
          ${KAVO_PACKAGE_DIR}/changelog
  COMMAND ${KAVO_GZIP} -9nf ${KAVO_PACKAGE_DIR}/kavo.1 ${KAVO_PACKAGE_DIR}/changelog
  DEPENDS ${KAVO_MAN_PAGE} ${PROJECT_SOURCE_DIR}/doc/changelog
  VERBATIM)
add_custom_target(kavo_docs ALL
                  DEPENDS ${KAVO_PACKAGE_DIR}/kavo.1.gz ${KAVO_PACKAGE_DIR}/changelog.gz)

# The changelog's newest entry is the version being built.
file(STRINGS ${PROJECT_SOURCE_DIR}/doc/changelog KAVO_CHANGELOG_TOP LIMIT_COUNT 1)
string(FIND "${KAVO_CHANGELOG_TOP}" "kavo (${PROJECT_VERSION}) " KAVO_CHANGELOG_AT)
if(NOT KAVO_CHANGELOG_AT EQUAL 0)
  message(FATAL_ERROR "doc/changelog does not begin with an entry for ${PROJECT_VERSION}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/doc/changelog)
