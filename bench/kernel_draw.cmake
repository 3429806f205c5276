# Kernel drawing: a full page redraw and an exclusive per-net walk, against plain QPainter lines.
oxl_add_bench(kernel_draw_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/kernel_draw_bench.cpp LIBS oxlkrn)
