# Compiles through ccache when it is installed (tools/setup.sh installs it). Paths are hashed
# relative to the source folder and the build folder is left out of the key, so a fresh clone in
# another folder reuses what an earlier build with the same flags compiled.
option(TAVEL_COMPILER_CACHE "Compile through ccache when it is installed" ON)
find_program(TAVEL_CCACHE_PROGRAM ccache)
if(TAVEL_COMPILER_CACHE AND TAVEL_CCACHE_PROGRAM AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_CXX_COMPILER_LAUNCHER
    ${CMAKE_COMMAND} -E env
      CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}
      CCACHE_NOHASHDIR=1
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      CCACHE_MAXSIZE=5G
    ${TAVEL_CCACHE_PROGRAM})
  message(STATUS "Compiling through ${TAVEL_CCACHE_PROGRAM}")
endif()
