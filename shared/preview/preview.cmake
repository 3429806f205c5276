# The print preview: page model and the preview window.
list(APPEND OXLSHARED_SOURCES
  preview/preview_host.cpp
  preview/page_model.cpp
  preview/oxl_preview.cpp
  preview/page_preview.cpp)
list(APPEND OXLSHARED_TEST_SOURCES
  preview/tests/page_model_test.cpp
  preview/tests/preview_test.cpp)
