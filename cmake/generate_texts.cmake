# Turns a table of texts (a .def file of src/base, written in UTF-8) into the C++ include
# file that the program compiles: one line KAVO_TEXT(name, "japanese", "english",
# "japanese in UTF-8") for each text, the Japanese with the exact Shift-JIS (code page 932)
# bytes that the build machine's iconv gives, and those bytes converted back to UTF-8 by the
# same iconv (what a UTF-8 console is sent, made without any memory or converter at run
# time). The compiler
# never sees a non-ASCII character, so any compiler and any execution charset (a mingw-w64
# cross build among them) makes the same bytes. Beside it, <output>_names.inc (the output's
# name with _names before .inc) lists the names alone, one line KAVO_NAME(name) for each text
# or, in a table that numbers its texts, KAVO_CODE(name, number): the declarations of the
# program come from there, so a name never lacks its text.
#
# Run as: cmake -DTEXTS=<file.def> -DOUTPUT=<file.inc> -DICONV=<iconv program>
#               -DVERSION=<version> -DPLATFORM=posix|windows -P generate_texts.cmake
#
# The table, line by line:
#   # ...              a comment; blank lines are ignored too
#   name "text"        a text and its name, a C++ identifier
#   name 12 "text"     the same with its number: a table numbers every text, each with a
#                      number of its own from 1 to 255, or none
#        "more text"   (indented) continues the text above, as adjacent C literals do
#   en "text"          the English form of the text above (continued the same way); needed
#                      when the text is not ASCII, which English texts always are
#     posix "text"     (indented) continues the text above in the POSIX build only
#     windows "text"   (indented) continues the text above in the Windows build only
# Inside the quotes: \n is a line end, \" a quote, \\ a backslash, @KAVO_VERSION@ the version.
# A line that is none of these, a text without a Shift-JIS form, an English text that is not
# ASCII or missing, a name or number given twice, or a text without its number in a table
# that numbers its texts stops the build with the file and line.
cmake_minimum_required(VERSION 3.16)

foreach(variable TEXTS OUTPUT ICONV VERSION PLATFORM)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "generate_texts.cmake needs -D${variable}=...")
  endif()
endforeach()

if(NOT PLATFORM MATCHES "^(posix|windows)$")
  message(FATAL_ERROR "generate_texts.cmake: PLATFORM is posix or windows, not ${PLATFORM}")
endif()

file(READ "${TEXTS}" table)
string(ASCII 1 kBackslashMark)  # stands for an escaped backslash while escapes are undone
string(ASCII 13 kCarriageReturn)

# Undoes the escapes of the quoted body on line number of the table into out_var.
function(unescape body number out_var)
  if(NOT body MATCHES "^([^\"\\\\]|\\\\[n\"\\\\])*$")
    message(FATAL_ERROR "${TEXTS}:${number}: only \\n, \\\" and \\\\ may follow a backslash, "
                        "and a quote inside a text needs one")
  endif()
  string(REPLACE "\\\\" "${kBackslashMark}" body "${body}")
  string(REPLACE "\\n" "\n" body "${body}")
  string(REPLACE "\\\"" "\"" body "${body}")
  string(REPLACE "${kBackslashMark}" "\\" body "${body}")
  string(REPLACE "@KAVO_VERSION@" "${VERSION}" body "${body}")
  set(${out_var} "${body}" PARENT_SCOPE)
endfunction()

# The C++ literal of the bytes given as hex digits: printable ASCII as it is, every other
# byte as a three-digit octal escape (which, unlike \x, never swallows the next character),
# and a new literal after each line end.
function(literal_of hex out_var)
  set(literal "\"")
  set(closed FALSE)
  string(LENGTH "${hex}" digits)
  set(position 0)
  while(position LESS digits)
    if(closed)
      string(APPEND literal "\n    \"")
      set(closed FALSE)
    endif()
    string(SUBSTRING "${hex}" ${position} 2 pair)
    math(EXPR position "${position} + 2")
    math(EXPR byte "0x${pair}")
    if(byte EQUAL 10)
      string(APPEND literal "\\n\"")
      set(closed TRUE)
    elseif(byte GREATER_EQUAL 32 AND byte LESS 127 AND NOT byte EQUAL 34 AND NOT byte EQUAL 92
           AND NOT byte EQUAL 63)
      string(ASCII ${byte} character)
      string(APPEND literal "${character}")
    else()
      math(EXPR high "${byte} / 64")
      math(EXPR middle "(${byte} / 8) % 8")
      math(EXPR low "${byte} % 8")
      string(APPEND literal "\\${high}${middle}${low}")
    endif()
  endwhile()
  if(NOT closed)
    string(APPEND literal "\"")
  endif()
  set(${out_var} "${literal}" PARENT_SCOPE)
endfunction()

# The Shift-JIS bytes of a text, as hex digits, through iconv, and (into utf8_var) those
# bytes converted back to UTF-8.
function(shift_jis_of text name number out_var utf8_var)
  set(in_file "${OUTPUT}.in")
  set(out_file "${OUTPUT}.out")
  file(WRITE "${in_file}" "${text}")
  execute_process(COMMAND "${ICONV}" -f UTF-8 -t CP932 "${in_file}"
                  OUTPUT_FILE "${out_file}" ERROR_VARIABLE failure RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    string(STRIP "${failure}" failure)
    message(FATAL_ERROR "${TEXTS}:${number}: the text ${name} has no Shift-JIS form "
                        "(iconv: ${failure})")
  endif()
  file(READ "${out_file}" hex HEX)
  execute_process(COMMAND "${ICONV}" -f CP932 -t UTF-8 "${out_file}"
                  OUTPUT_FILE "${in_file}" ERROR_VARIABLE failure RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    string(STRIP "${failure}" failure)
    message(FATAL_ERROR "${TEXTS}:${number}: the Shift-JIS form of ${name} does not convert "
                        "back to UTF-8 (iconv: ${failure})")
  endif()
  file(READ "${in_file}" utf8 HEX)
  file(REMOVE "${in_file}" "${out_file}")
  set(${out_var} "${hex}" PARENT_SCOPE)
  set(${utf8_var} "${utf8}" PARENT_SCOPE)
endfunction()

set(names "")
set(codes "")
set(record_count 0)
# Opens the record of name on line number, with its code ("" for none).
macro(open_record name number code)
  list(FIND names "${name}" known)
  if(NOT known EQUAL -1)
    message(FATAL_ERROR "${TEXTS}:${number}: the name ${name} is given twice")
  endif()
  list(APPEND names "${name}")
  if(NOT "${code}" STREQUAL "")
    list(FIND codes "${code}" known)
    if(NOT known EQUAL -1)
      message(FATAL_ERROR "${TEXTS}:${number}: the number ${code} of ${name} is given twice")
    endif()
    if(code LESS 1 OR code GREATER 255)
      message(FATAL_ERROR "${TEXTS}:${number}: the number of ${name} is not from 1 to 255")
    endif()
    list(APPEND codes "${code}")
  endif()
  # The first text decides whether the table numbers its texts.
  if(record_count EQUAL 0)
    set(numbered_at_line ${number})
    if("${code}" STREQUAL "")
      set(numbered FALSE)
    else()
      set(numbered TRUE)
    endif()
  elseif(numbered AND "${code}" STREQUAL "")
    message(FATAL_ERROR "${TEXTS}:${number}: the text ${name} needs its number, as every text "
                        "of this table has one (name number \"text\")")
  elseif(NOT numbered AND NOT "${code}" STREQUAL "")
    message(FATAL_ERROR "${TEXTS}:${number}: the texts of this table have no numbers (the "
                        "first, on line ${numbered_at_line}, has none)")
  endif()
  math(EXPR record_count "${record_count} + 1")
  set(record_${record_count}_name "${name}")
  set(record_${record_count}_line "${number}")
  set(record_${record_count}_code "${code}")
  set(record_${record_count}_text "")
  set(record_${record_count}_english "")
  set(record_${record_count}_english_line "")
  set(target text)
endmacro()

# The table line by line, without turning it into a CMake list (its texts hold semicolons
# and brackets).
set(number 0)
string(LENGTH "${table}" remaining)
while(remaining GREATER 0)
  string(FIND "${table}" "\n" end)
  if(end EQUAL -1)
    set(line "${table}")
    set(table "")
  else()
    string(SUBSTRING "${table}" 0 ${end} line)
    math(EXPR next "${end} + 1")
    string(SUBSTRING "${table}" ${next} -1 table)
  endif()
  string(LENGTH "${table}" remaining)
  math(EXPR number "${number} + 1")
  string(REGEX REPLACE "${kCarriageReturn}$" "" line "${line}")

  if(line MATCHES "^[ \t]*(#.*)?$")
    continue()
  elseif(line MATCHES "^en[ \t]+\"(.*)\"[ \t]*$")
    if(record_count EQUAL 0 OR NOT record_${record_count}_english_line STREQUAL "")
      message(FATAL_ERROR "${TEXTS}:${number}: an English text belongs after its text, once")
    endif()
    unescape("${CMAKE_MATCH_1}" ${number} text)
    set(record_${record_count}_english_line ${number})
    set(target english)
  elseif(line MATCHES "^([A-Za-z_][A-Za-z0-9_]*)([ \t]+([1-9][0-9]*))?[ \t]+\"(.*)\"[ \t]*$")
    set(name "${CMAKE_MATCH_1}")
    set(code "${CMAKE_MATCH_3}")
    unescape("${CMAKE_MATCH_4}" ${number} text)
    open_record("${name}" ${number} "${code}")
  elseif(line MATCHES "^[ \t]+\"(.*)\"[ \t]*$")
    if(record_count EQUAL 0)
      message(FATAL_ERROR "${TEXTS}:${number}: a continued text needs a named text above")
    endif()
    unescape("${CMAKE_MATCH_1}" ${number} text)
  elseif(line MATCHES "^[ \t]+(posix|windows)[ \t]+\"(.*)\"[ \t]*$")
    if(record_count EQUAL 0)
      message(FATAL_ERROR "${TEXTS}:${number}: a continued text needs a named text above")
    endif()
    unescape("${CMAKE_MATCH_2}" ${number} text)
    if(NOT CMAKE_MATCH_1 STREQUAL PLATFORM)
      set(text "")
    endif()
  else()
    message(FATAL_ERROR "${TEXTS}:${number}: not a text: name \"text\", or an indented "
                        "\"text\" that continues the one above")
  endif()
  string(APPEND record_${record_count}_${target} "${text}")
endwhile()

# Whether text holds only ASCII: printable characters and line ends.
function(is_ascii text out_var)
  if(text MATCHES "^[\n -~]*$")
    set(${out_var} TRUE PARENT_SCOPE)
  else()
    set(${out_var} FALSE PARENT_SCOPE)
  endif()
endfunction()

get_filename_component(shown_table "${TEXTS}" NAME)
set(generated "// Made by the build from ${shown_table} (cmake/generate_texts.cmake): edit that\n")
string(APPEND generated "// table, not this file. Each text is in Japanese, as its Shift-JIS (code page 932)\n")
string(APPEND generated "// bytes, and in English, which is ASCII; last the Japanese in UTF-8.\n")
set(declared "// Made by the build from ${shown_table} (cmake/generate_texts.cmake): the names of\n")
string(APPEND declared "// its texts, in its order.\n")
set(index 0)
while(index LESS record_count)
  math(EXPR index "${index} + 1")
  set(name "${record_${index}_name}")
  shift_jis_of("${record_${index}_text}" "${name}" "${record_${index}_line}" hex utf8_hex)
  literal_of("${hex}" japanese)
  literal_of("${utf8_hex}" japanese_utf8)
  # An ASCII text is the same in both languages unless an English form is given.
  set(english_line "${record_${index}_english_line}")
  if(english_line STREQUAL "")
    is_ascii("${record_${index}_text}" ascii)
    if(NOT ascii)
      message(FATAL_ERROR "${TEXTS}:${record_${index}_line}: the text ${name} needs an English "
                          "form: an en \"...\" line after it")
    endif()
    set(english "${japanese}")
  else()
    is_ascii("${record_${index}_english}" ascii)
    if(NOT ascii)
      message(FATAL_ERROR "${TEXTS}:${english_line}: the English text of ${name} must be ASCII")
    endif()
    shift_jis_of("${record_${index}_english}" "${name}" "${english_line}" hex unused)
    literal_of("${hex}" english)
  endif()
  string(APPEND generated
         "KAVO_TEXT(${name},\n    ${japanese},\n    ${english},\n    ${japanese_utf8})\n")
  if(numbered)
    string(APPEND declared "KAVO_CODE(${name}, ${record_${index}_code})\n")
  else()
    string(APPEND declared "KAVO_NAME(${name})\n")
  endif()
endwhile()

file(WRITE "${OUTPUT}" "${generated}")
string(REGEX REPLACE "\\.inc$" "_names.inc" names_output "${OUTPUT}")
file(WRITE "${names_output}" "${declared}")
