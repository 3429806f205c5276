oxl_add_test(mixsim_circuit_tests
  SOURCES
    tests/circuit_fixture.cpp
    tests/circuit_flatten_test.cpp
    tests/circuit_preprocess_test.cpp
    tests/circuit_setup_test.cpp
    tests/circuit_functions_test.cpp
    tests/circuit_editor_test.cpp
  LIBS O2Ksim oxl_testkit)
# The circuit part through the simulator window and the main program's real start-up.
if(OXL_BUILD_TESTS)
  oxl_add_test(mixsim_circuit_window_tests
    SOURCES tests/circuit_window_test.cpp
    LIBS O2Ksim oxlen_program_testkit)
  if(TARGET mixsim_circuit_window_tests)
    set_tests_properties(mixsim_circuit_window_tests PROPERTIES TIMEOUT 300)
  endif()
endif()
# The sample project "SPICEDEMO.OPB": its drawn circuits, and the simulator preprocessing it in the program.
if(OXL_BUILD_TESTS)
  oxl_add_test(mixsim_demo_tests
    SOURCES tests/demo_sample_test.cpp
    LIBS O2Ksim oxlen_program_testkit)
  if(TARGET mixsim_demo_tests)
    set_tests_properties(mixsim_demo_tests PROPERTIES TIMEOUT 300)
    add_dependencies(mixsim_demo_tests oxl_spice_demo oxl_program_data)
  endif()
endif()
