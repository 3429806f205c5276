# Drawing, printing, help and cursors of the kernel (oxlkrn/draw.h), added to the oxlkrn library.
target_sources(oxlkrn PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/context.cpp
  ${CMAKE_CURRENT_LIST_DIR}/surfaces.cpp
  ${CMAKE_CURRENT_LIST_DIR}/font.cpp
  ${CMAKE_CURRENT_LIST_DIR}/help.cpp
  ${CMAKE_CURRENT_LIST_DIR}/families.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stamps.cpp)
target_link_libraries(oxlkrn PUBLIC Qt6::Gui Qt6::Widgets Qt6::PrintSupport)

oxl_add_test(kernel_draw_tests
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/draw/draw_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/draw/families_test.cpp
  LIBS oxlkrn)
