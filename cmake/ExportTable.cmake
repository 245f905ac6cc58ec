# Every list of export names a target needs comes from src/frame/exports.table through
# scripts/export_table.py, the one reader of the table (the bindings' generator imports it
# too). Nothing else in the tree spells the list of exports.
#
# tessaly_generate_exports(TABLE OUTPUT_DIRECTORY TARGET) writes the lists of TARGET (win32,
# win64 or linux) into OUTPUT_DIRECTORY (the script says which) and sets TESSALY_EXPORT_COUNT
# in the caller's scope. A row that breaks a rule stops the configuration with its line.
set(_tessaly_export_table_reader "${CMAKE_CURRENT_LIST_DIR}/../scripts/export_table.py")

function(tessaly_generate_exports table output_directory target)
  set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               "${table}" "${_tessaly_export_table_reader}")
  execute_process(
    COMMAND /usr/bin/python3 "${_tessaly_export_table_reader}" lists "${table}" "${output_directory}" "${target}"
    RESULT_VARIABLE status OUTPUT_VARIABLE count ERROR_VARIABLE problem OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${problem}")
  endif()
  set(TESSALY_EXPORT_COUNT ${count} PARENT_SCOPE)
endfunction()
