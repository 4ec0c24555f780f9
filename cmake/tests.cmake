# What the test programs share: GoogleTest, the platform of their support files, and
# kavo_test(), which makes one test program per subsystem. Included by the top CMakeLists.txt
# before the folders, whose CMakeLists.txt name their own tests; tests/CMakeLists.txt makes
# the support libraries that every test program links (tests/test_support.cc serves them all).
if(NOT KAVO_BUILD_TESTS)
  return()
endif()

enable_testing()
if(WIN32 AND CMAKE_CROSSCOMPILING)
  # GoogleTest built for MinGW by scripts/install-windows-deps.
  list(APPEND CMAKE_PREFIX_PATH "${CMAKE_BINARY_DIR}/gtest-mingw")
endif()
find_package(GTest REQUIRED)
find_package(Threads REQUIRED)
include(GoogleTest)

# The path of a program that the tests run: on Windows its bare name, found beside the test
# program, since a path of the build machine may mean nothing to wine.
if(WIN32)
  set(KAVO_PROGRAM_FILE TARGET_FILE_NAME)
else()
  set(KAVO_PROGRAM_FILE TARGET_FILE)
endif()

# kavo_test(NAME SOURCES...): a test program of GoogleTest whose tests ctest runs one by one,
# from the top of the build folder, as every test program of the project.
function(kavo_test name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE kavo_test_support GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
endfunction()
