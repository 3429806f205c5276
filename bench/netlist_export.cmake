# The three netlist exports on generated designs of 5,000 and 50,000 components against one kernel pass
# reading the same components, entries and nodes.
if(TARGET oxlen_main)
  oxl_add_bench(netlist_export_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/netlist_export_bench.cpp
    LIBS oxlen_main oxlkrn Qt6::Widgets)
endif()
