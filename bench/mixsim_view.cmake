# Simulator window: the repaint of a large page with 500 test points against the same repaint with none.
if(TARGET O2Ksim)
  oxl_add_bench(mixsim_view_bench
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/mixsim_view_bench.cpp
    LIBS O2Ksim Qt6::Gui)
  target_compile_definitions(mixsim_view_bench PRIVATE OXL_TEMPLATE_LIB="${CMAKE_BINARY_DIR}/bin/template/LIB")
endif()
