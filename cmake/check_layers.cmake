# Fails when a file of a lower layer includes a header of a higher one. The layers, from the
# bottom: util, host, base, then sequence, control and tables side by side, then driver. A
# unit's test keeps the rule of its folder: a test that needs a higher layer belongs higher
# (or in tests/, whose end-to-end and fault tests stand above every layer).
# Run as: cmake -DSOURCE_DIR=<top of the tree> -P check_layers.cmake
set(layers util host base sequence control tables driver)
# What each layer may include besides itself.
set(allowed_util "")
set(allowed_host "util")
set(allowed_base "util;host")
set(allowed_sequence "util;host;base;control;tables")
set(allowed_control "util;host;base;tables")
set(allowed_tables "util;host;base")
set(allowed_driver "util;host;base;sequence;control;tables")

set(faults "")
foreach(layer IN LISTS layers)
  file(GLOB files "${SOURCE_DIR}/src/${layer}/*.h" "${SOURCE_DIR}/src/${layer}/*.cc")
  foreach(file IN LISTS files)
    file(STRINGS "${file}" includes REGEX "^#include \"[a-z_]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"([a-z_]+)/.*" "\\1" included "${line}")
      if(included STREQUAL layer)
        continue()
      endif()
      list(FIND allowed_${layer} "${included}" position)
      if(position EQUAL -1)
        file(RELATIVE_PATH shown "${SOURCE_DIR}" "${file}")
        list(APPEND faults "${shown}: ${line}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  string(REPLACE ";" "\n  " listed "${faults}")
  message(FATAL_ERROR "includes that point up a layer:\n  ${listed}")
endif()
message(STATUS "every include points down")
