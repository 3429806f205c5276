#pragma once
// The SPICE editor's side of the analysis work: the viewers reached through the main program, the console
// shown modeless, the run services over the editor window and the temperature dialog.
#include "o2kspced_export.h"
#include "shared/module_context.h"
#include "shared/spicedata/handoff.h"
#include "spice/analysis/SPICEXES.h"
#include "spice/analysis/run_analysis.h"
#include "spice/data/module.h"

namespace oxl::spice {

class SPICMAIN;

// The waveform viewer started when needed and told "O2KDIAGR,UP"; the text viewer "O2KSPCVR" started with
// the file or sent "O2KSPCVR,NF,<path>".
O2KSPCED_EXPORT spicedata::ViewerPort EditorViewerPort(shared::ModuleContext& ctx);
// The statements name nets below the editor's hierarchy stack; the record readers learn the design's
// sources and instance parameters.
O2KSPCED_EXPORT void InstallAnalysisLookups(SpiceModule& m);
// A net of the shown circuit as the run from the stack's top names it (spicedata::ResolveStackNet): a port
// of a descended subcircuit becomes the net its instance connects in the parent, up the stack as far as it
// goes; a subcircuit's ground becomes node 0; the path holds the instances still above the net.
O2KSPCED_EXPORT void ResolveNetBelowStack(const SpiceModule& m, int32_t net, QString& path, int32_t& number);
// Loads the console once and shows it modeless, a minimised one restored, in front; starts nothing.
O2KSPCED_EXPORT SPICEXES& ShowSpiceConsole(SPICMAIN& editor, shared::ModuleContext& ctx, SpiceModule& m);
// The editor held for a run (on false) or let go after it (on true): busy, published busy, disabled, a
// close refused with the reason; an exit asked for meanwhile follows once the run is over.
O2KSPCED_EXPORT void SetEditorEnabledForRun(SPICMAIN& editor, shared::ModuleContext& ctx, SpiceModule& m,
                                            SPICEXES& console, bool on);
// The services of a run from the editor: status line, message boxes, the editor disabled while the engine
// runs, the marks redrawn after an operating point.
O2KSPCED_EXPORT AnalysisRunServices EditorRunServices(SPICMAIN& editor, shared::ModuleContext& ctx,
                                                      SpiceModule& m, SPICEXES& console);
// The name a schematic click at (x, y) picks for the analysis dialog: the independent source there ("NAME
// [V12]"; mode 3 voltage sources only), else the net of the branch there; "" for nothing.
O2KSPCED_EXPORT QString SchematicPickName(int32_t mode, int32_t x, int32_t y, int32_t distance);
// The Temperatures menu entry.
O2KSPCED_EXPORT void ShowTemperatureDialog(SPICMAIN& editor, shared::ModuleContext& ctx, SpiceModule& m);

}  // namespace oxl::spice
