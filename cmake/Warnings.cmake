# The warnings every target is built with.  -Wshadow catches a name that
# hides another in an enclosing scope; missing field initialisers are not
# warned of, since designs are written with designated initialisers that
# leave the defaults to the struct.  With CI set in the environment every
# warning is an error, so that none lands.
if(MSVC)
  add_compile_options(/W4 /utf-8)
else()
  add_compile_options(-Wall -Wextra -Wpedantic -Wconversion -Wno-sign-conversion -Wshadow
                      -Wno-missing-field-initializers)
endif()
if(DEFINED ENV{CI} AND NOT "$ENV{CI}" STREQUAL "" AND NOT "$ENV{CI}" STREQUAL "false")
  if(MSVC)
    add_compile_options(/WX)
  else()
    add_compile_options(-Werror)
  endif()
endif()
