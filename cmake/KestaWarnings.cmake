# The project's warning set, applied to each of its own targets.
function(kesta_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(KESTA_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
