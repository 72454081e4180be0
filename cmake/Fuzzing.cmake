# -DTAVEL_FUZZ=ON builds the fuzz targets in fuzz/ (run them with tools/fuzz.sh). Everything is
# compiled with libFuzzer's coverage instrumentation, AddressSanitizer and
# UndefinedBehaviorSanitizer; undefined behaviour stops the run, so the fuzzer keeps the input.
option(TAVEL_FUZZ "Build the libFuzzer targets (clang only)" OFF)
if(TAVEL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "TAVEL_FUZZ needs clang (CC=clang CXX=clang++), not ${CMAKE_CXX_COMPILER_ID}")
  endif()
  # clang 14 cannot assemble a coroutine compiled with both the coverage instrumentation and
  # UBSan's check of indirect call types ("Cannot represent a difference across sections"), so
  # that one check is left out; the rest of -fsanitize=undefined stays.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function
                      -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
