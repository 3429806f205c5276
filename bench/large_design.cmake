# The sample SPICE project grown to 20,000 and 100,000 copies of MAINHIER's R1 (made by the data generator):
# the simulator's start, the SPICE editor's start and Save in the real program, their growth and the memory
# and file sizes they leave (a GoogleTest program of the real start-up, printing ratio lines).
if(TARGET oxlen_program_testkit AND TARGET O2Kspced AND TARGET O2Ksim AND TARGET oxl_test_main
   AND TARGET oxl_data_generator)
  add_executable(large_design_bench large_design_bench.cpp large_heap_pages.cpp)
  target_link_libraries(large_design_bench PRIVATE O2Kspced O2Ksim oxlen_program_testkit oxl_test_main GTest::gtest
                                                   Qt6::Widgets Qt6::Test benchmark::benchmark)
  target_include_directories(large_design_bench PRIVATE ${PROJECT_SOURCE_DIR} ${OXL_EXPORT_DIR})
  target_compile_definitions(large_design_bench PRIVATE
    OXL_DATA_GENERATOR="$<TARGET_FILE:oxl_data_generator>"
    OXL_SYSTEM_SOURCE="${PROJECT_SOURCE_DIR}/data/template/SYS"
    OXL_TEMPLATE_LIB="${CMAKE_BINARY_DIR}/bin/template/LIB")
  add_dependencies(large_design_bench oxl_data_generator oxl_spice_demo)
endif()
