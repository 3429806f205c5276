// Oxlen2000: the suite's main program.
//
//   Oxlen2000 [settings folder] [--click <tool name>]... [--unattended]
//
// --click runs a menu or task tool of the main window once the start-up is done (in order), as a click
// would; --unattended answers every message box with its default button instead of waiting for a person.
#include "main/app/startup.h"

int main(int argc, char** argv) {
    return oxl::main::runOxlen2000(argc, argv);
}
