# SPICE editor: the full redraw of a large schematic page against the same objects drawn by bare kernel calls.
if(TARGET O2Kspced)
  oxl_add_bench(spice_window_bench
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/spice_window_bench.cpp
    LIBS O2Kspced oxlkrn Qt6::Gui)
  target_compile_definitions(spice_window_bench PRIVATE OXL_TEMPLATE_LIB="${CMAKE_BINARY_DIR}/bin/template/LIB")
endif()
