# The hardening a Linux distribution expects of its programs: stack
# canaries where a function has arrays, checked string and memory calls, and
# every symbol bound at start-up so that the relocations can be read-only.
# Release builds of the Linux programs only: the sanitizer and fuzzing
# builds check more than this already, and the Windows build is not an ELF
# program.
if(NOT WIN32 AND CMAKE_BUILD_TYPE STREQUAL "Release" AND NOT LUMIVANE_SANITIZE AND NOT LUMIVANE_FUZZ)
  add_compile_options(-fstack-protector-strong)
  add_compile_definitions(_FORTIFY_SOURCE=2)
  add_link_options(-Wl,-z,relro,-z,now)
endif()
