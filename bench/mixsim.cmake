# Mixed-mode engine: a transient of generated astable-and-counter copies through the layer (preprocess, run, every
# record) against ngspice alone on the same netlist, and the preprocess of a ten times larger circuit.
if(TARGET oxlsim)
  oxl_add_bench(mixsim_engine_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/mixsim_engine_bench.cpp
      LIBS oxlsim oxl_ngspice oxlkrn oxl_os Qt6::Widgets)
  target_compile_definitions(mixsim_engine_bench PRIVATE OXL_BENCH_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()
