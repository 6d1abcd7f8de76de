# The project's warning set, applied to each of its own targets.
# STRICT adds shadowing, implicit-conversion and C-style cast warnings; it is given to the
# Qt-free core and the command line only, and as PRIVATE options it reaches
# their own compilation units, not the targets that include their headers.
function(kesta_warnings target)
  cmake_parse_arguments(PARSE_ARGV 1 KW "STRICT" "" "")
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(KW_STRICT)
    target_compile_options(${target} PRIVATE -Wshadow -Wconversion -Wsign-conversion -Wold-style-cast)
  endif()
  if(KESTA_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
