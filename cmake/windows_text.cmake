# Writes a text file of the Windows package as Windows editors read it best: UTF-8 with its
# byte-order mark (so that every Notepad, old ones too, takes it as UTF-8 rather than as the
# ANSI code page) and CR LF line ends.
#
# Run as: cmake -DINPUT=<UTF-8 text with LF line ends> -DOUTPUT=<file> -P windows_text.cmake
# An input that holds a CR or begins with a byte-order mark stops the build: its line ends or
# its mark would come out doubled.
cmake_minimum_required(VERSION 3.16)

foreach(variable INPUT OUTPUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "windows_text.cmake needs -D${variable}=...")
  endif()
endforeach()

string(ASCII 239 187 191 kByteOrderMark)
string(ASCII 13 kCarriageReturn)
# The bytes are checked as hex digits: a text read passes no CR on.
file(READ "${INPUT}" digits HEX)
if(digits MATCHES "^efbbbf")
  message(FATAL_ERROR "${INPUT} begins with a byte-order mark already")
endif()
if(digits MATCHES "^(..)*0d")
  message(FATAL_ERROR "${INPUT} holds a CR: its line ends are to be LF alone")
endif()
# Read and written as one quoted string, never as a list, so semicolons and brackets stay.
file(READ "${INPUT}" text)
string(REPLACE "\n" "${kCarriageReturn}\n" text "${text}")
file(WRITE "${OUTPUT}" "${kByteOrderMark}${text}")
