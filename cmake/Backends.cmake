# The desktops a build can run on.  Each backend's folder under platform/
# finds its own libraries and, where it can be built, offers its desktop:
#
#   lumivane_add_backend(NAME x11 ORDER 20 LIBRARY lumivane_platform_x11_backend
#                        SYMBOL kX11Backend)
#
# LIBRARY is the target that defines the Backend object SYMBOL (in
# lumivane::platform); ORDER ranks it among the others, the lowest tried
# first.  lumivane_backend_list(<file>) then writes the list the factory
# reads (BuildBackends) into <file>, and the backends' libraries are linked
# into the factory.
function(lumivane_add_backend)
  cmake_parse_arguments(BACKEND "" "NAME;ORDER;LIBRARY;SYMBOL" "" ${ARGN})
  foreach(field IN ITEMS NAME ORDER LIBRARY SYMBOL)
    if(NOT BACKEND_${field})
      message(FATAL_ERROR "lumivane_add_backend: ${field} is missing")
    endif()
  endforeach()
  # Zero-padded, so that the list sorts by rank.
  string(LENGTH "${BACKEND_ORDER}" digits)
  set(rank "${BACKEND_ORDER}")
  while(digits LESS 4)
    string(PREPEND rank "0")
    math(EXPR digits "${digits} + 1")
  endwhile()
  set_property(GLOBAL APPEND PROPERTY LUMIVANE_BACKENDS
               "${rank}|${BACKEND_NAME}|${BACKEND_LIBRARY}|${BACKEND_SYMBOL}")
endfunction()

# Writes the build's backend list into file and sets <libraries_var> to the
# backends' libraries and <names_var> to their names, in order.
function(lumivane_backend_list file libraries_var names_var)
  get_property(backends GLOBAL PROPERTY LUMIVANE_BACKENDS)
  list(SORT backends)
  set(declarations "")
  set(entries "")
  set(libraries "")
  set(names "")
  foreach(backend IN LISTS backends)
    string(REPLACE "|" ";" fields "${backend}")
    list(GET fields 1 name)
    list(GET fields 2 library)
    list(GET fields 3 symbol)
    string(APPEND declarations "extern const Backend ${symbol};  // ${name}\n")
    string(APPEND entries "&${symbol}, ")
    list(APPEND libraries ${library})
    list(APPEND names ${name})
  endforeach()
  if(entries STREQUAL "")
    set(body "  return {};")
  else()
    set(body "  static const Backend* const backends[] = {${entries}};\n  return backends;")
  endif()
  file(GENERATE OUTPUT ${file} CONTENT
"// Made by the build (cmake/Backends.cmake): the backends it was made with,
// in the order they are tried.
#include \"platform/platform_factory.h\"

namespace lumivane::platform {

${declarations}
std::span<const Backend* const> BuildBackends() {
${body}
}

}  // namespace lumivane::platform
")
  set(${libraries_var} ${libraries} PARENT_SCOPE)
  set(${names_var} ${names} PARENT_SCOPE)
endfunction()
