# The program's command ids: named and numbered once, in
# resources/program.rsrc, and written by tovanel-rc as the header
# gen/shell/services/command_ids.h in the build folder. The code includes it
# as "shell/services/command_ids.h": a path of shell_services, so the layer
# check lets that library and those above it include it, and no other.

# tovanel_command_ids(RC_TOOL LIBRARY...) writes the header with the tool
# target RC_TOOL and makes the interface library tovanel_command_ids, which
# carries the header's folder and has it written before its users compile.
# Each LIBRARY that exists (a copy of shell_services) links it.
function(tovanel_command_ids rc)
  set(gen ${CMAKE_BINARY_DIR}/gen)
  set(header ${gen}/shell/services/command_ids.h)
  set(source ${TOVANEL_ROOT}/resources/program.rsrc)
  add_custom_command(
    OUTPUT ${header}
    COMMAND ${rc} --command-ids ${source} ${header}
    DEPENDS ${rc} ${source}
    COMMENT "Writing the program's command ids"
    VERBATIM)
  add_custom_target(tovanel_command_ids_header DEPENDS ${header})
  add_library(tovanel_command_ids INTERFACE)
  target_include_directories(tovanel_command_ids INTERFACE ${gen})
  add_dependencies(tovanel_command_ids tovanel_command_ids_header)
  foreach(library ${ARGN})
    if(TARGET ${library})
      target_link_libraries(${library} PUBLIC tovanel_command_ids)
    endif()
  endforeach()
endfunction()
