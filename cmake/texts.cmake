# The texts of the program, written readable in UTF-8 in the tables of src/base, become their
# Shift-JIS bytes at build time through the build machine's iconv (a cross build uses the
# same), included by the sources as base/<table>.inc.
find_program(KAVO_ICONV iconv)
if(NOT KAVO_ICONV)
  message(FATAL_ERROR "iconv is needed to build the texts (Debian: libc-bin)")
endif()
set(KAVO_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)
set(KAVO_TEXT_TABLES messages console_texts)

# Makes the texts of every table and adds them to `target`, with the folder that holds them
# for its includes. Called where the target is made: the rules of generated files serve the
# targets of their own folder.
function(kavo_add_texts target)
  set(generated "")
  foreach(table IN LISTS KAVO_TEXT_TABLES)
    set(table_source ${PROJECT_SOURCE_DIR}/src/base/${table}.def)
    set(table_output ${KAVO_GENERATED_DIR}/base/${table}.inc)
    set(names_output ${KAVO_GENERATED_DIR}/base/${table}_names.inc)
    add_custom_command(
      OUTPUT ${table_output} ${names_output}
      COMMAND ${CMAKE_COMMAND} -DTEXTS=${table_source} -DOUTPUT=${table_output}
              -DICONV=${KAVO_ICONV} -DVERSION=${PROJECT_VERSION} -DPLATFORM=${KAVO_PLATFORM}
              -P ${PROJECT_SOURCE_DIR}/cmake/generate_texts.cmake
      DEPENDS ${table_source} ${PROJECT_SOURCE_DIR}/cmake/generate_texts.cmake
      COMMENT "Making the Shift-JIS texts of ${table}.def"
      VERBATIM)
    list(APPEND generated ${table_output} ${names_output})
  endforeach()
  target_sources(${target} PRIVATE ${generated})
  target_include_directories(${target} PUBLIC ${KAVO_GENERATED_DIR})
endfunction()
