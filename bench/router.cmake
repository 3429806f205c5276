# Schematic wire router: a page of a few hundred pairs, line-probe search against plain A* on the same grid.
if(TARGET oxlschrt_core)
  oxl_add_bench(router_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/router_bench.cpp
      ${PROJECT_SOURCE_DIR}/router/draw_none.cpp $<TARGET_OBJECTS:oxlschrt_core> LIBS)
endif()
