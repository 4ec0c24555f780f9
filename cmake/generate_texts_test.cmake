# The text generator against small tables of its own: a table that numbers its texts gives
# every name its number, and a table that would leave a name without its text, or two names
# one number, stops the build with the line that is wrong.
# Run as: cmake -DWORK_DIR=<a folder of its own> -DICONV=<iconv program> -DGENERATOR=<path of
#               generate_texts.cmake> -P generate_texts_test.cmake
foreach(variable WORK_DIR ICONV GENERATOR)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "generate_texts_test.cmake needs -D${variable}=...")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(faults "")

# Runs the generator on table; expected is the names file it must write, or "FAIL:" and a
# piece of the message it must stop with.
function(expect_generated case table expected)
  set(source "${WORK_DIR}/${case}.def")
  set(output "${WORK_DIR}/${case}.inc")
  file(WRITE "${source}" "${table}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -DTEXTS=${source} -DOUTPUT=${output}
                          -DICONV=${ICONV} -DVERSION=1.0 -DPLATFORM=posix -P "${GENERATOR}"
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE result)
  if(expected MATCHES "^FAIL:(.*)")
    # CMake wraps the lines of a message where it likes.
    string(REGEX REPLACE "[ \t\n]+" " " err "${err}")
    string(FIND "${err}" "${CMAKE_MATCH_1}" found)
    if(result EQUAL 0 OR found EQUAL -1)
      set(faults "${faults}\n  ${case}: should stop with \"${CMAKE_MATCH_1}\", ran with ${result}: ${err}"
          PARENT_SCOPE)
    endif()
    return()
  endif()
  if(NOT result EQUAL 0)
    set(faults "${faults}\n  ${case}: stopped: ${err}" PARENT_SCOPE)
    return()
  endif()
  if(NOT EXISTS "${WORK_DIR}/${case}_names.inc")
    set(faults "${faults}\n  ${case}: no ${case}_names.inc" PARENT_SCOPE)
    return()
  endif()
  file(READ "${WORK_DIR}/${case}_names.inc" names)
  string(REGEX REPLACE "^(//[^\n]*\n)+" "" names "${names}")
  if(NOT names STREQUAL expected)
    set(faults "${faults}\n  ${case}: names\n${names}instead of\n${expected}" PARENT_SCOPE)
  endif()
endfunction()

expect_generated(numbered "# codes\nA_CODE 1 \"one\\n\"\nB_CODE 255 \"two\"\n  \"more\"\n"
                 "KAVO_CODE(A_CODE, 1)\nKAVO_CODE(B_CODE, 255)\n")
expect_generated(named "a_text \"one\"\nb_text \"two\"\n" "KAVO_NAME(a_text)\nKAVO_NAME(b_text)\n")
expect_generated(number_missing "A_CODE 1 \"one\"\nB_CODE \"two\"\n"
                 "FAIL:number_missing.def:2: the text B_CODE needs its number")
expect_generated(number_among_none "a_text \"one\"\nb_text 2 \"two\"\n"
                 "FAIL:number_among_none.def:2: the texts of this table have no numbers")
expect_generated(number_twice "A_CODE 7 \"one\"\nB_CODE 7 \"two\"\n"
                 "FAIL:number_twice.def:2: the number 7 of B_CODE is given twice")
expect_generated(number_too_large "A_CODE 256 \"one\"\n"
                 "FAIL:number_too_large.def:1: the number of A_CODE is not from 1 to 255")
expect_generated(number_zero "A_CODE 0 \"one\"\n" "FAIL:number_zero.def:1: not a text")

file(REMOVE_RECURSE "${WORK_DIR}")
if(faults)
  message(FATAL_ERROR "the text generator went wrong:${faults}")
endif()
message(STATUS "the text generator numbers and refuses as it should")
