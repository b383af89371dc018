# Client code for Wayland protocols, generated at build time by
# wayland-scanner from their XML descriptions:
#
#   lumivane_wayland_protocol(<target> <file.xml>)
#
# builds <name>-protocol.c (name: the file's name without .xml) into the
# target and gives it <name>-client-protocol.h, included as the system's
# own headers are (<name>-client-protocol.h), since it is the scanner's
# code and not the project's.  The descriptions
# come from Debian's wayland-protocols (WAYLAND_PROTOCOLS_DIR) or from the
# project's own (platform/wayland/protocols).  WAYLAND_SCANNER and
# WAYLAND_PROTOCOLS_DIR are empty where they are missing.
find_package(PkgConfig)
find_program(WAYLAND_SCANNER wayland-scanner)
if(PkgConfig_FOUND)
  pkg_get_variable(WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
endif()

function(lumivane_wayland_protocol target xml)
  if(NOT WAYLAND_SCANNER)
    message(FATAL_ERROR "wayland-scanner is missing")
  endif()
  get_filename_component(name ${xml} NAME_WE)
  set(folder ${PROJECT_BINARY_DIR}/wayland-protocols)
  set(header ${folder}/${name}-client-protocol.h)
  set(code ${folder}/${name}-protocol.c)
  if(NOT TARGET lumivane_wayland_protocol_${name})
    add_custom_command(
      OUTPUT ${header} ${code}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
      COMMAND ${WAYLAND_SCANNER} client-header ${xml} ${header}
      COMMAND ${WAYLAND_SCANNER} private-code ${xml} ${code}
      DEPENDS ${xml}
      COMMENT "Generating the client code of ${name}"
      VERBATIM)
    # One object library per protocol, whichever targets use it.
    add_library(lumivane_wayland_protocol_${name} OBJECT ${code} ${header})
    set_target_properties(lumivane_wayland_protocol_${name} PROPERTIES LINKER_LANGUAGE C)
    # The scanner's code, not ours: built without the project's warnings.
    target_compile_options(lumivane_wayland_protocol_${name} PRIVATE -w)
    target_include_directories(lumivane_wayland_protocol_${name} SYSTEM PUBLIC ${folder})
  endif()
  target_link_libraries(${target} PRIVATE lumivane_wayland_protocol_${name})
endfunction()
