#pragma once
// The viewer module classes belong to the module contract; this name stays for the code that includes it.
#include "platform/com/viewers.h"
