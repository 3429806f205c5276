# The library browser's Find Now over 50 generated part libraries against a plain scan of the same files.
oxl_add_bench(browser_search_bench SOURCES browser_search_bench.cpp LIBS O2Kbrwsr oxl_ui Qt6::Widgets)
target_compile_definitions(browser_search_bench PRIVATE OXL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
