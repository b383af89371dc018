# The warnings every target is built with.  -Wshadow catches a name that
# hides another in an enclosing scope; missing field initialisers are not
# warned of, since designs are written with designated initialisers that
# leave the defaults to the struct.  With CI set in the environment every
# warning is an error, so that none lands.
add_compile_options(-Wall -Wextra -Wpedantic -Wconversion -Wno-sign-conversion -Wshadow
                    -Wno-missing-field-initializers)
if(DEFINED ENV{CI} AND NOT "$ENV{CI}" STREQUAL "" AND NOT "$ENV{CI}" STREQUAL "false")
  add_compile_options(-Werror)
endif()
