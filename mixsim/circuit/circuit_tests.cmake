oxl_add_test(mixsim_circuit_tests
  SOURCES
    tests/circuit_fixture.cpp
    tests/circuit_flatten_test.cpp
    tests/circuit_preprocess_test.cpp
    tests/circuit_setup_test.cpp
    tests/circuit_functions_test.cpp
    tests/circuit_editor_test.cpp
  LIBS O2Ksim oxl_testkit)
