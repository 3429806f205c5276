# SPICE dialogs: the model library dialog's list of a large ".SPARAM" against a bare walk of the same
# library's directory, and the element assignment's removal of old component data over 50 circuits of 400
# and of 800 components, in the same run.
if(TARGET O2Kspced)
  oxl_add_bench(spice_dialogs_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/spice_dialogs_bench.cpp
      LIBS O2Kspced oxlkrn Qt6::Widgets)
  target_compile_definitions(spice_dialogs_bench PRIVATE OXL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()
