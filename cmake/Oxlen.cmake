include(GenerateExportHeader)

set(OXL_EXPORT_DIR ${CMAKE_BINARY_DIR}/exports)

# One precompiled header of the standard library and the Qt headers nearly every file includes, built once
# and reused by every library and test program (a file whose flags differ just parses the headers itself).
option(OXL_PCH "Precompile the common Qt and standard headers" ON)
if(OXL_PCH)
  file(WRITE ${CMAKE_BINARY_DIR}/oxl_pch.cpp "// The precompiled header's own object.\n")
  add_library(oxl_pch OBJECT ${CMAKE_BINARY_DIR}/oxl_pch.cpp)
  target_link_libraries(oxl_pch PRIVATE Qt6::Widgets)
  set_target_properties(oxl_pch PROPERTIES AUTOMOC OFF)
  target_precompile_headers(oxl_pch PRIVATE
    <algorithm> <cstdint> <functional> <map> <memory> <optional> <string> <vector>
    <QByteArray> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QMap> <QObject> <QString> <QStringList>
    <QVariant> <QWidget>)
endif()

function(oxl_use_pch target)
  if(OXL_PCH)
    target_precompile_headers(${target} REUSE_FROM oxl_pch)
    # Targets without Qt Widgets still find the header's includes when the compiler parses it itself.
    target_include_directories(${target} SYSTEM PRIVATE $<TARGET_PROPERTY:Qt6::Widgets,INTERFACE_INCLUDE_DIRECTORIES>)
  endif()
endfunction()

# oxl_add_library(<target> MACRO <EXPORT_MACRO_NAME> SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...] [NO_PCH])
# A shared library with hidden visibility and one export macro in "<target>_export.h".
function(oxl_add_library target)
  cmake_parse_arguments(A "NO_PCH" "MACRO" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${target} SHARED ${A_SOURCES})
  string(TOLOWER ${target} lower)
  generate_export_header(${target}
    EXPORT_MACRO_NAME ${A_MACRO}
    EXPORT_FILE_NAME ${OXL_EXPORT_DIR}/${lower}_export.h)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR} ${OXL_EXPORT_DIR})
  # The shared header is made with the Qt Widgets flags: a library on Qt Core alone could not use it.
  if(NOT A_NO_PCH)
    oxl_use_pch(${target})
  endif()
  if(A_PUBLIC_LIBS)
    target_link_libraries(${target} PUBLIC ${A_PUBLIC_LIBS})
  endif()
  if(A_PRIVATE_LIBS)
    target_link_libraries(${target} PRIVATE ${A_PRIVATE_LIBS})
  endif()
endfunction()

# oxl_add_test(<name> SOURCES ... LIBS ...)
# One GoogleTest program, run by CTest offscreen with a QApplication (see platform/testkit/test_main.cpp).
function(oxl_add_test name)
  if(NOT OXL_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} oxl_test_main GTest::gtest GTest::gmock Qt6::Widgets Qt6::Test)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${OXL_EXPORT_DIR})
  target_compile_definitions(${name} PRIVATE OXL_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data"
                                             OXL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  oxl_use_pch(${name})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 600)
endfunction()
