# SPICE engine layer: one RC-ladder transient through SPcomm (background run, raw writer) against the ngspice
# library called directly (circuit, tran, its own ASCII write), in the same process and run.
if(TARGET OxSpice2000)
  pkg_check_modules(NGSPICE_BENCH REQUIRED ngspice)
  oxl_add_bench(spice_engine_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/spice_engine_bench.cpp
      LIBS OxSpice2000 Qt6::Core ${NGSPICE_BENCH_LIBRARIES})
  target_include_directories(spice_engine_bench PRIVATE ${NGSPICE_BENCH_INCLUDE_DIRS})
  target_compile_definitions(spice_engine_bench PRIVATE XSPICE)
endif()
# A stopped long transient handed over to the viewer's set, against printf and strtod on the same values.
if(TARGET OxSpice2000 AND TARGET O2Kspcdata)
  oxl_add_bench(spice_handover_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/spice_handover_bench.cpp
      LIBS O2Kspcdata OxSpice2000 oxl_ngspice oxl_shr Qt6::Core)
endif()
# The console's check of a typed line on a pasted 16,000-word list against the line's words split at blanks,
# its growth with the list, and the whole answer through SPcomm against the engine given the same lines.
if(TARGET OxSpice2000)
  oxl_add_bench(spice_console_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/spice_console_bench.cpp
      ${CMAKE_CURRENT_LIST_DIR}/large_heap_pages.cpp LIBS OxSpice2000 oxl_os Qt6::Core)
endif()
