# Settings that make a full build cheaper without changing what is built. tools/test.sh and
# .ci/run turn them on; a developer's own build keeps the compiler's defaults unless asked.
include(CheckLinkerFlag)

# lld links a test executable in about a quarter of the CPU time of the default bfd linker.
option(TAVEL_LLD "Link with lld when the compiler accepts it" ON)
if(TAVEL_LLD AND NOT MSVC)
  check_linker_flag(CXX "-fuse-ld=lld" TAVEL_HAVE_LLD)
  if(TAVEL_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

# Line tables only: stack traces (and the sanitizers' reports) keep file and line, the objects
# and executables lose the type and variable information a debugger would show.
option(TAVEL_LINE_TABLES_ONLY "Emit line tables only as debug information" OFF)
if(TAVEL_LINE_TABLES_ONLY AND NOT MSVC)
  add_compile_options(-g1)
endif()

# Unity builds compile a library's sources in batches, so the Qt headers are parsed once per
# batch instead of once per file. Test executables have one source each and gain nothing.
option(TAVEL_UNITY_BUILD "Compile the libraries' sources in batches" OFF)
set(TAVEL_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per batch in a unity build")

function(tavel_unity_build target)
  if(TAVEL_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES
      UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TAVEL_UNITY_BATCH_SIZE})
    # GCC warns when a type from an anonymous namespace (a logging category, say) ends up in a
    # coroutine frame declared outside the main file, which in a batch every source is.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
endfunction()

# The QML compiler turns each QML file's functions and bindings into C++ by default. With this
# off, QML files are compiled to byte code only: the program behaves the same and the build skips
# compiling the generated C++ (the sanitizer build, which checks our own C++, uses it).
option(TAVEL_QML_TO_CPP "Compile QML functions and bindings to C++" ON)
