# A Monte Carlo of 3,000 samples on the sample's SUBTEST in the real program, from Start to the run's end,
# against ngspice alone running the same samples in one process (a GoogleTest program of the real start-up,
# printing its ratio line).
if(TARGET oxlen_program_testkit AND TARGET O2Ksim AND TARGET oxl_test_main)
  add_executable(mixsim_montecarlo_bench mixsim_montecarlo_bench.cpp)
  target_link_libraries(mixsim_montecarlo_bench PRIVATE O2Ksim oxlen_program_testkit oxl_test_main GTest::gtest
                                                         Qt6::Widgets Qt6::Test benchmark::benchmark)
  target_include_directories(mixsim_montecarlo_bench PRIVATE ${PROJECT_SOURCE_DIR} ${OXL_EXPORT_DIR})
  target_compile_definitions(mixsim_montecarlo_bench PRIVATE OXL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  add_dependencies(mixsim_montecarlo_bench oxl_spice_demo oxl_program_data)
endif()
