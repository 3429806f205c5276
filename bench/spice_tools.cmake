# SPICE editor tools: the preprocessing report with its net classification on a large design against one
# bare walk over the components and their symbols' SPICE tags.
if(TARGET O2Kspced)
  oxl_add_bench(spice_tools_bench
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/spice_tools_bench.cpp
    LIBS O2Kspced oxlkrn)
  target_compile_definitions(spice_tools_bench PRIVATE OXL_TEMPLATE_LIB="${CMAKE_BINARY_DIR}/bin/template/LIB"
                                                  OXL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()
