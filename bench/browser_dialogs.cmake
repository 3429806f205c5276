# The library browser's dialogs: a registered-type tree of 5,000 entries and the search sequence fill over a
# folder of 2,000 library files, each against its plain baseline.
oxl_add_bench(browser_dialogs_bench SOURCES browser_dialogs_bench.cpp LIBS O2Kbrwsr oxl_ui Qt6::Widgets)
