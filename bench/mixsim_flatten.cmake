# Simulator flat circuit: flattening a generated three-level hierarchy placed eight times (about 1000 and 10000
# components) against a plain kernel walk that reads every component and node of every instance.
if(TARGET O2Ksim)
  oxl_add_bench(mixsim_flatten_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/mixsim_flatten_bench.cpp
      LIBS O2Ksim O2Kspcdata oxlkrn Qt6::Widgets)
endif()
