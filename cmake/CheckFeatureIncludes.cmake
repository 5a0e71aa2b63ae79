# Fails when a feature other than the main window includes a header of the main window:
# the main window composes the features, never the other way round.
file(GLOB_RECURSE files ${ROOT}/src/features/*.h ${ROOT}/src/features/*.cpp ${ROOT}/src/common/*.h
     ${ROOT}/src/common/*.cpp)
set(bad "")
foreach(f ${files})
  if(f MATCHES "/src/features/main_window/")
    continue()
  endif()
  file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]features/main_window/")
  if(lines)
    list(APPEND bad "${f}: ${lines}")
  endif()
endforeach()
if(bad)
  list(JOIN bad "\n" msg)
  message(FATAL_ERROR "Only the program and the main window may include the main window's headers:\n${msg}")
endif()
