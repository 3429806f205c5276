include(GenerateExportHeader)

set(OXL_EXPORT_DIR ${CMAKE_BINARY_DIR}/exports)

# oxl_add_library(<target> MACRO <EXPORT_MACRO_NAME> SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# A shared library with hidden visibility and one export macro in "<target>_export.h".
function(oxl_add_library target)
  cmake_parse_arguments(A "" "MACRO" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${target} SHARED ${A_SOURCES})
  string(TOLOWER ${target} lower)
  generate_export_header(${target}
    EXPORT_MACRO_NAME ${A_MACRO}
    EXPORT_FILE_NAME ${OXL_EXPORT_DIR}/${lower}_export.h)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR} ${OXL_EXPORT_DIR})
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
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 600)
endfunction()
