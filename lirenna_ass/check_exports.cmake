# Fails the build unless the library exports exactly the lir_* interface.
# Called with -DNM=<nm> -DLIBRARY=<path to the shared library>.
set(expected lir_create lir_destroy lir_family_charset lir_free lir_invalidate_dir lir_list_fonts
  lir_query_file lir_render lir_set_document lir_set_log_callback lir_set_sizes lir_versions)
execute_process(COMMAND ${NM} -D --defined-only --format=posix ${LIBRARY}
  OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "could not list the symbols of ${LIBRARY}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(exported)
foreach(line ${lines})
  # "name type value size"; only code and data count, not the version nodes.
  if(line MATCHES "^([^ ]+) ([A-Za-z]) ")
    if(NOT CMAKE_MATCH_2 STREQUAL "A")
      list(APPEND exported ${CMAKE_MATCH_1})
    endif()
  endif()
endforeach()
list(SORT exported)
if(NOT exported STREQUAL expected)
  message(FATAL_ERROR "liblirenna_ass exports [${exported}] but must export exactly [${expected}]")
endif()
