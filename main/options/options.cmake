# The options dialog of the main program: its pages and value rules without a window, the previews, the
# font list and the form OPTMAIN.
list(APPEND OXLEN_MAIN_SOURCES
  options/optionpages.cpp
  options/optionpreview.cpp
  options/fontlist.cpp
  options/OPTMAIN.cpp)

oxl_add_test(options_tests
  SOURCES
    options/tests/pages_test.cpp
    options/tests/optmain_test.cpp
    options/tests/bounds_table_test.cpp
  LIBS oxlen_main oxl_outside oxl_com oxl_testkit)
if(TARGET options_tests)
  target_compile_definitions(options_tests PRIVATE OXL_PROGRAM_DIR="${CMAKE_BINARY_DIR}/bin")
  add_dependencies(options_tests oxl_program_data oxl_preview_symbols)
endif()
