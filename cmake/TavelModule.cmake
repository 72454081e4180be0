# tavel_add_module(<target> URI <Uri> [SOURCES ...] [QML_FILES ...] [LIBRARIES ...]
#                  [DEPENDS <Uri> ...])
#
# One area of the program: a static library with its QML module. QML files live in the area's
# qml/ folder and are served from the module's root, so a screen is reached as
# qrc:/qt/qml/Tavel/<Area>/<Screen>.qml. DEPENDS names our own modules whose types the module's
# types expose (a controller's `session` property is a Tavel.Core type), so that qmllint and the
# type compiler can resolve them.
function(tavel_add_module target)
  cmake_parse_arguments(M "" "URI" "SOURCES;QML_FILES;LIBRARIES;DEPENDS" ${ARGN})
  foreach(file IN LISTS M_QML_FILES)
    get_filename_component(name ${file} NAME)
    set_source_files_properties(${file} PROPERTIES QT_RESOURCE_ALIAS ${name})
  endforeach()
  qt_add_library(${target} STATIC)
  qt_add_qml_module(${target}
    URI ${M_URI}
    VERSION 1.0
    RESOURCE_PREFIX /qt/qml
    # Lets the type compiler and qmllint see the Qt types our C++ types derive from.
    DEPENDENCIES QtQml QtQml.Models QtQuick ${M_DEPENDS}
    SOURCES ${M_SOURCES}
    QML_FILES ${M_QML_FILES})
  target_link_libraries(${target} PUBLIC ${M_LIBRARIES})
  tavel_set_warnings(${target})
  tavel_unity_build(${target})
  if(NOT TAVEL_QML_TO_CPP)
    set_target_properties(${target} PROPERTIES QT_QMLCACHEGEN_ARGUMENTS --only-bytecode)
  endif()
endfunction()
