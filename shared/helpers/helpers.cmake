# File, text, lookup and formatting helpers of the shared module services.
list(APPEND OXLSHARED_SOURCES
  helpers/helper_types.cpp
  helpers/files.cpp
  helpers/design_helpers.cpp
  helpers/lookups.cpp
  helpers/spice_records.cpp
  helpers/usage.cpp)
list(APPEND OXLSHARED_TEST_SOURCES
  helpers/tests/files_test.cpp
  helpers/tests/design_helpers_test.cpp
  helpers/tests/lookups_test.cpp
  helpers/tests/spice_records_test.cpp
  helpers/tests/usage_test.cpp)
