#include "mixsim/window/sim_module.h"
