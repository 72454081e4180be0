# Warnings for the project's own targets. Third-party headers come in as SYSTEM includes and are
# not affected.
option(TAVEL_WARNINGS_AS_ERRORS "Treat warnings in the project's own code as errors" ON)

function(tavel_set_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 /permissive- /utf-8)
    if(TAVEL_WARNINGS_AS_ERRORS)
      target_compile_options(${target} PRIVATE /WX)
    endif()
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
    if(TAVEL_WARNINGS_AS_ERRORS)
      target_compile_options(${target} PRIVATE -Werror)
    endif()
  endif()
endfunction()
