# The resident size over hundreds of cycles of the program's daily work (a GoogleTest program of the real
# start-up, printing its ratio lines as the other benches do).
if(TARGET oxlen_program_testkit AND TARGET O2Kspced AND TARGET O2Ksim AND TARGET oxl_test_main)
  add_executable(memory_cycle_bench memory_cycle_bench.cpp large_heap_pages.cpp)
  target_link_libraries(memory_cycle_bench PRIVATE O2Kspced O2Ksim oxlen_program_testkit oxl_test_main GTest::gtest
                                                   Qt6::Widgets Qt6::Test benchmark::benchmark)
  target_include_directories(memory_cycle_bench PRIVATE ${PROJECT_SOURCE_DIR} ${OXL_EXPORT_DIR})
endif()

# The real Open dialog opened and cancelled a hundred times in the real program: the heap it keeps.
if(TARGET oxlen_program_testkit AND TARGET oxl_test_main)
  add_executable(open_dialog_bench open_dialog_bench.cpp large_heap_pages.cpp)
  target_link_libraries(open_dialog_bench PRIVATE oxlen_program_testkit oxl_test_main GTest::gtest Qt6::Widgets
                                                  Qt6::Test benchmark::benchmark)
  target_include_directories(open_dialog_bench PRIVATE ${PROJECT_SOURCE_DIR} ${OXL_EXPORT_DIR})
endif()

# Both of the above under a real X server with a window manager, the keys through the server.
if(TARGET open_dialog_bench AND TARGET memory_cycle_bench)
  configure_file(x_file_dialogs_bench.sh ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/x_file_dialogs_bench COPYONLY)
endif()
