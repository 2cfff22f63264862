# tessdb_odl_headers(<target> ODL <file> DATABASE <name> CLASSES <class>...)
#
# Compiles an ODL schema with tesselc at build time, once per build, and makes <target>: a library
# to link that brings the generated headers' directory, the engine, and the order to compile the
# schema before any source of the target that links it. The class headers and the database header
# <name>.h are written to ${CMAKE_CURRENT_BINARY_DIR}/<name>-schema; the compiler also creates the
# database there (under db/<name>), which the build does not use. The target's name is the
# caller's, so schemas of one name in different directories do not clash; two schemas of one
# name in one directory would share their directory.
function(tessdb_odl_headers target)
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
  # tesselc writes the headers into its working directory, which nothing else creates, and
  # refuses a database that exists: the earlier copy goes first.
  add_custom_command(OUTPUT ${headers}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${directory}/db
    COMMAND ${CMAKE_COMMAND} -E make_directory ${directory}/db
    COMMAND ${CMAKE_COMMAND} -E chdir ${directory} $<TARGET_FILE:tessdb::tesselc> ${odl} db/${SCHEMA_DATABASE}
    DEPENDS ${compiler} ${odl}
    COMMENT "Compiling the ODL schema ${SCHEMA_DATABASE}"
    VERBATIM)
  # The headers are the outputs of this one target only: a generator that copies a rule into
  # every target listing its outputs would otherwise run it several times at once.
  add_custom_target(${target}_odl DEPENDS ${headers})
  add_library(${target} INTERFACE)
  target_include_directories(${target} INTERFACE ${directory})
  target_link_libraries(${target} INTERFACE tessdb)
  add_dependencies(${target} ${target}_odl)
endfunction()
