# SPICE data: the netlist of a 10,000-element design against a bare walk of its components and pins, and the
# raw-file import against ngspice's own "load" of the same file, in the same run.
if(TARGET O2Kspcdata AND TARGET OxSpice2000)
  oxl_add_bench(spice_data_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/spice_data_bench.cpp
      LIBS O2Kspcdata OxSpice2000 oxl_ngspice Qt6::Core)
  target_compile_definitions(spice_data_bench PRIVATE OXL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()
