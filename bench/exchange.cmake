# The ASCII project save and load against reading the same file line by line.
if(TARGET oxlen_main AND TARGET oxl_testkit)
  oxl_add_bench(exchange_bench SOURCES exchange_bench.cpp large_heap_pages.cpp LIBS oxlen_main oxlkrn oxl_testkit Qt6::Widgets)
endif()
