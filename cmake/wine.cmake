# A Windows build made on another system runs its programs (tests, test discovery, the
# corpus replays) under wine, with a wine prefix of its own in the build folder
# (scripts/install-windows-deps makes it). Included by the top CMakeLists.txt before any
# target is made, so that every program gets the emulator.
if(WIN32 AND CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(KAVO_WINEPREFIX "${CMAKE_BINARY_DIR}/wine" CACHE PATH "wine prefix of the test runs")
  # The tests' temporary folders lie under a POSIX path, which wine reads on the drive of
  # the whole file system: the build folder's POSIX paths (examples, programs) then mean the
  # same from inside the temporary folders.
  if(DEFINED ENV{TMPDIR} AND NOT "$ENV{TMPDIR}" STREQUAL "")
    set(KAVO_TEST_TMPDIR_DEFAULT "$ENV{TMPDIR}")
  else()
    set(KAVO_TEST_TMPDIR_DEFAULT /tmp)
  endif()
  set(KAVO_TEST_TMPDIR "${KAVO_TEST_TMPDIR_DEFAULT}" CACHE PATH "POSIX folder of test files")
  find_program(KAVO_WINE wine REQUIRED)
  # The locale of wine pinned: its charset (UTF-8) maps the Windows names onto the POSIX file
  # system, its language is the interface language of the test programs and the programs
  # that they run, whatever the build machine's locale.
  set(CMAKE_CROSSCOMPILING_EMULATOR env -u LC_ALL -u LC_MESSAGES -u LC_CTYPE -u LANGUAGE
      LANG=C.UTF-8 WINEPREFIX=${KAVO_WINEPREFIX} WINEDEBUG=-all TMPDIR=${KAVO_TEST_TMPDIR}
      ${KAVO_WINE})
endif()
