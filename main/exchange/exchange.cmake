# The ASCII project exchange of the main program: the file's writer and record interpreter, the unit
# conversion of older files, and the save and load windows.
list(APPEND OXLEN_MAIN_SOURCES
  exchange/ascii_format.cpp
  exchange/ascii_writer.cpp
  exchange/ascii_reader.cpp
  exchange/ascii_kept.cpp
  exchange/unit_conversion.cpp
  exchange/ascii_windows.cpp
  exchange/netlist_export.cpp)

oxl_add_test(exchange_tests
  SOURCES
    exchange/tests/format_test.cpp
    exchange/tests/roundtrip_test.cpp
    exchange/tests/conversion_test.cpp
  LIBS oxlen_main oxl_outside oxl_com oxl_testkit)

# The save and load through the main window's tasks, on the real program.
oxl_add_test(exchange_program_tests
  SOURCES exchange/tests/program_exchange_test.cpp exchange/tests/program_netlist_test.cpp
  LIBS oxlen_program_testkit)
if(TARGET exchange_program_tests)
  # The OrCad export is checked on the shipped board sample.
  add_dependencies(exchange_program_tests oxl_board_demo)
endif()

# The netlist exports on designs imported from the sample libraries, and their round trips.
oxl_add_test(netlist_export_tests
  SOURCES exchange/tests/netlist_export_test.cpp
  LIBS oxlen_main O2Kwrimp oxl_testkit)
if(TARGET netlist_export_tests)
  target_compile_definitions(netlist_export_tests PRIVATE
    OXL_TEMPLATE_LIB="${CMAKE_BINARY_DIR}/bin/template/LIB"
    OXL_NETLIST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/exchange/tests/data"
    OXL_WRIMP_DATA="${PROJECT_SOURCE_DIR}/wireimport/tests/data")
  add_dependencies(netlist_export_tests oxl_sample_libraries)
endif()
