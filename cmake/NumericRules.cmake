# Floating-point rules for every target of the project.
#
# The paint engine's pixel rules are exact to the byte, and the same dab must
# give the same bytes on every build.  Three things could change a pixel
# behind the code's back, and each is shut out here for the whole tree:
#   - contraction of a multiply and an add into one fused operation;
#   - "fast" maths, which reorders and drops roundings;
#   - the x87 unit on 32-bit x86, whose excess precision skips the rounding
#     to float and double that the code relies on.

if(MSVC)
  # Precise maths without contraction, and on 32-bit x86 the SSE2 unit; the
  # compiler offers no fast maths unless asked with /fp:fast.
  foreach(flags IN ITEMS CMAKE_CXX_FLAGS CMAKE_CXX_FLAGS_RELEASE CMAKE_CXX_FLAGS_DEBUG
                         CMAKE_CXX_FLAGS_RELWITHDEBINFO CMAKE_CXX_FLAGS_MINSIZEREL)
    if("${${flags}}" MATCHES "/fp:fast|/fp:contract")
      message(FATAL_ERROR "${flags} asks for fast maths (${${flags}}); the pixel rules forbid it.")
    endif()
  endforeach()
  add_compile_options(/fp:precise)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    add_compile_options(/arch:SSE2)
  endif()
  return()
endif()

if(NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  message(FATAL_ERROR "Lumivane builds with GCC, Clang or MSVC (the numeric flags below are theirs).")
endif()

foreach(flags IN ITEMS CMAKE_CXX_FLAGS CMAKE_CXX_FLAGS_RELEASE CMAKE_CXX_FLAGS_DEBUG
                       CMAKE_CXX_FLAGS_RELWITHDEBINFO CMAKE_CXX_FLAGS_MINSIZEREL)
  if("${${flags}}" MATCHES "fast-math|-Ofast|unsafe-math|associative-math|reciprocal-math")
    message(FATAL_ERROR "${flags} asks for fast maths (${${flags}}); the pixel rules forbid it.")
  endif()
endforeach()

add_compile_options(-ffp-contract=off -fno-fast-math)

include(CheckCXXSourceCompiles)
check_cxx_source_compiles("
#if !(defined(__i386__) && !defined(__x86_64__))
#error not 32-bit x86
#endif
int main() { return 0; }" LUMIVANE_TARGET_IS_X86_32)
if(LUMIVANE_TARGET_IS_X86_32)
  add_compile_options(-msse2 -mfpmath=sse)
endif()

