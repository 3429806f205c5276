# SPICE analysis run: RunAnalysis end to end (netlist, run, import, hand-off) against SPcomm alone with the
# same netlist and lines, in the same run.
if(TARGET O2Kspced AND TARGET OxSpice2000 AND TARGET oxl_testkit)
  oxl_add_bench(spice_analysis_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/spice_analysis_bench.cpp
      LIBS O2Kspced OxSpice2000 oxl_ngspice oxl_testkit Qt6::Widgets)
  target_compile_definitions(spice_analysis_bench PRIVATE OXL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()
