# Wire-list import: generated wire lists of 2,000 and 20,000 components against `wc -l` on the same files.
if(TARGET O2Kwrimp)
  oxl_add_bench(wireimport_bench
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/wireimport_bench.cpp
    LIBS O2Kwrimp oxlen_main)
  target_compile_definitions(wireimport_bench PRIVATE OXL_TEMPLATE_LIB="${CMAKE_BINARY_DIR}/bin/template/LIB")
  add_dependencies(wireimport_bench oxl_sample_libraries)
endif()
