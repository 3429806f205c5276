# The ASCII project exchange of the main program: the file's writer and record interpreter, the unit
# conversion of older files, and the save and load windows.
list(APPEND OXLEN_MAIN_SOURCES
  exchange/ascii_format.cpp
  exchange/ascii_writer.cpp
  exchange/ascii_reader.cpp
  exchange/unit_conversion.cpp
  exchange/ascii_windows.cpp)

oxl_add_test(exchange_tests
  SOURCES
    exchange/tests/format_test.cpp
    exchange/tests/roundtrip_test.cpp
    exchange/tests/conversion_test.cpp
  LIBS oxlen_main oxl_outside oxl_com oxl_testkit)

# The save and load through the main window's tasks, on the real program.
oxl_add_test(exchange_program_tests
  SOURCES exchange/tests/program_exchange_test.cpp
  LIBS oxlen_program_testkit)
