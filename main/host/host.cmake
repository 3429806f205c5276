# The module host of the main program: module start and release, command routing, the command
# interpreter, drop records, the waveform viewer's data exchange, main-program services and launchers.
list(APPEND OXLEN_MAIN_SOURCES
  host/app_state.cpp
  host/host_actions.cpp
  host/module_host.cpp
  host/routing.cpp
  host/launchers.cpp
  host/waveform_exchange.cpp
  host/main_services.cpp
  host/suite_modules.cpp)

# The host creates the outside modules' stand-ins through the module factory; the library target is
# defined after this file is read, so its links are added once the directory is done.
cmake_language(DEFER CALL target_link_libraries oxlen_main PUBLIC oxlshared oxl_com oxl_outside oxl_os)
# The suite's module libraries (one per line) whose classes suite_modules.cpp registers.
set(OXL_SUITE_MODULE_LIBS
  O2Kbrwsr
  O2Klibdc
  O2Ktherm
  O2Kspced
  O2Ksim
  O2Kwrimp
)
# The program does not link them: oxlen_modules, loaded when the first module class is created, links them
# and registers their classes. Whatever builds the program builds it too.
oxl_add_library(oxlen_modules MACRO OXLEN_MODULES_EXPORT
  SOURCES host/module_library.cpp
  PRIVATE_LIBS oxl_com oxlsim OXLTHM2K ${OXL_SUITE_MODULE_LIBS})
cmake_language(DEFER CALL add_dependencies oxlen_main oxlen_modules)

oxl_add_test(host_tests
  SOURCES
    host/tests/host_fixture.cpp
    host/tests/host_test.cpp
    host/tests/waveform_test.cpp
    host/tests/launch_test.cpp
  LIBS oxlen_main oxl_outside oxl_com oxl_testkit)
