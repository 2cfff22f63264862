# tessdb_odl_headers(<variable> ODL <file> DATABASE <name> CLASSES <class>...)
#
# Compiles an ODL schema with tesselc at build time. The class headers and the database header
# <name>.h are written to ${CMAKE_CURRENT_BINARY_DIR}/<name>-schema, which the caller adds to its
# include path; <variable> receives their paths, to be listed among a target's sources. The
# compiler also creates the database there (under db/<name>), which the build does not use.
function(tessdb_odl_headers variable)
  cmake_parse_arguments(PARSE_ARGV 1 SCHEMA "" "ODL;DATABASE" "CLASSES")
  set(directory ${CMAKE_CURRENT_BINARY_DIR}/${SCHEMA_DATABASE}-schema)
  set(headers ${directory}/${SCHEMA_DATABASE}.h)
  foreach(class IN LISTS SCHEMA_CLASSES)
    list(APPEND headers ${directory}/${class}.h)
  endforeach()
  get_filename_component(odl ${SCHEMA_ODL} ABSOLUTE)
  # An installed or host compiler is a file to depend on; one built in the tree is a target.
  get_target_property(imported tessdb::tesselc IMPORTED)
  if(imported)
    set(compiler $<TARGET_FILE:tessdb::tesselc>)
  else()
    set(compiler tessdb::tesselc)
  endif()
  add_custom_command(OUTPUT ${headers}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${directory}/db
    COMMAND ${CMAKE_COMMAND} -E make_directory ${directory}/db
    COMMAND tessdb::tesselc ${odl} db/${SCHEMA_DATABASE}
    WORKING_DIRECTORY ${directory}
    DEPENDS ${compiler} ${odl}
    COMMENT "Compiling the ODL schema ${SCHEMA_DATABASE}"
    VERBATIM)
  set(${variable} ${headers} PARENT_SCOPE)
endfunction()
