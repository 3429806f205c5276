# SPICE editor's design browser: the Circuit elements fill against a plain walk reading each component's tag,
# and the hierarchy tree of a five-level design against the bare rows of its walk.
if(TARGET O2Kspced AND TARGET oxl_testkit)
  oxl_add_bench(spice_browser_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/spice_browser_bench.cpp
      LIBS O2Kspced oxlkrn oxl_testkit Qt6::Widgets)
  target_compile_definitions(spice_browser_bench PRIVATE OXL_BENCH_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()
