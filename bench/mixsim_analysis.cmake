# The simulator's transient run from Start to the published result set against the engine's run and record
# fetch alone on the same flat circuit.
if(TARGET O2Ksim AND TARGET oxl_testkit)
  oxl_add_bench(mixsim_analysis_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/mixsim_analysis_bench.cpp
      LIBS O2Ksim oxlsim oxlkrn oxl_testkit Qt6::Widgets)
  target_compile_definitions(mixsim_analysis_bench PRIVATE OXL_BENCH_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()
