#pragma once
// What the files of the SPICE editor's window (SPICMAIN.cpp and spicmain_*.cpp) share among themselves;
// included by them alone.
#include "shared/modwin/scope_guards.h"

namespace oxl::spice {
namespace {

using shared::FlagGuard;
using shared::NodeViewGuard;

}  // namespace
}  // namespace oxl::spice
