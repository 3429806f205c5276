// Exported functions of the schematic wire router OXLSCHRT2K. Every function is extern "C"; those that can
// fail return 1 for success and 0 for failure, with the reason in the error pair (SCR_ErrorCode,
// SCR_ErrorFunc). Message texts are written into the caller's buffer of messageSize bytes, always terminated,
// never past it.
#pragma once

#include <cstdint>

#include "oxlschrt2k_export.h"

extern "C" {

// Two 32-bit integers passed by pointer across the C interface. The block routing export compares
// them directly with node positions, so they must be in the same coordinates as the router's
// tables.
struct SCR_Point {
    int32_t x, y;
};

// settings
OXLSCHRT2K_EXPORT int32_t SCR_SetScale(int32_t unit);
OXLSCHRT2K_EXPORT int32_t SCR_SetStepIndex(int32_t index);
OXLSCHRT2K_EXPORT int32_t SCR_GetStepIndex();
OXLSCHRT2K_EXPORT int32_t SCR_SetPreloadBits(int32_t bits);
OXLSCHRT2K_EXPORT int32_t SCR_GetPreloadBits(int32_t* out);
OXLSCHRT2K_EXPORT int32_t SCR_LoadViewStatus(int32_t status);
OXLSCHRT2K_EXPORT int32_t SCR_SetCatColors(const int32_t* colours);
OXLSCHRT2K_EXPORT int32_t SCR_GetCatColors(int32_t* out);
OXLSCHRT2K_EXPORT int32_t SCR_ChangePage(int32_t page);

// loading (through the kernel) and freeing
OXLSCHRT2K_EXPORT int32_t SCR_LoadComponentsAndSymbols();
OXLSCHRT2K_EXPORT int32_t SCR_LoadFields();
OXLSCHRT2K_EXPORT int32_t LD_PreLoadBranchesAndBPoints();
OXLSCHRT2K_EXPORT int32_t LD_SaveShemaToOxlen();
OXLSCHRT2K_EXPORT int32_t SCR_DBaseFree();
// Takes the route buffers back out of the memory count. A repeated call changes nothing, and the
// position of a run in progress is kept.
OXLSCHRT2K_EXPORT int32_t MR_FreeAllProjectBuffers();

// routing
OXLSCHRT2K_EXPORT int32_t SCR_InitNodeForRoute();
// Handles at most one pair per call: call SCR_InitNodeForRoute first, then repeat while status is
// 0. Status 1 ends the run, and also comes back when nothing is loaded or the page has no pairs; 2
// means no pair was left to connect.
OXLSCHRT2K_EXPORT int32_t SCR_RouteAllWiresInPage(int32_t* status, char* message, int32_t messageSize);
// Repeats like the page run, but an invalid net or one without pairs on the page gives status 2.
// Pass the same net until the run ends, because each call filters by it.
OXLSCHRT2K_EXPORT int32_t SCR_RouteSingleNetInPage(int32_t* status, char* message, int32_t messageSize,
                                                   int32_t net);
// Selects the pairs that have either end on the component; pass the same component throughout the
// run.
OXLSCHRT2K_EXPORT int32_t SCR_RouteOneComponentPairInPage(int32_t* status, char* message, int32_t messageSize,
                                                          int32_t component);
// Finishes in a single call. Node 0 returns 1 and leaves status untouched; a node without a
// partner gives status 2.
OXLSCHRT2K_EXPORT int32_t SCR_RouteOnePairInPage(int32_t* status, char* message, int32_t messageSize,
                                                 int32_t node);
// The corners are read only by the call that starts the run.
OXLSCHRT2K_EXPORT int32_t SCR_RouteBlokPairInPage(int32_t* status, char* message, int32_t messageSize,
                                                  const SCR_Point* a, const SCR_Point* b);

// deletion
OXLSCHRT2K_EXPORT int32_t SCR_DeleteAllWiresInThePage(int32_t* status, char* message, int32_t messageSize);
OXLSCHRT2K_EXPORT int32_t SCR_DeleteOneNetInThePage(int32_t* status, char* message, int32_t messageSize,
                                                    int32_t net);
OXLSCHRT2K_EXPORT int32_t SCR_DeleteOneBranchInThePage(int32_t* status, char* message, int32_t messageSize,
                                                       int32_t branch);
OXLSCHRT2K_EXPORT int32_t SCR_DeleteOneSegmentInThePage(int32_t* status, char* message, int32_t messageSize,
                                                        int32_t bpoint);
OXLSCHRT2K_EXPORT int32_t SCR_DeleteBranchesWithBlok(int32_t* status, char* message, int32_t messageSize);

// hit tests
OXLSCHRT2K_EXPORT int32_t SCR_QuestObstacle(const SCR_Point* p, char* message, int32_t messageSize);
OXLSCHRT2K_EXPORT int32_t SCR_QuestCommand(const SCR_Point* p, int32_t unused, int32_t command);
OXLSCHRT2K_EXPORT int32_t SCR_QuestBlok(const SCR_Point* a, const SCR_Point* b, int32_t unused,
                                        int32_t command);

// table counts, error pair, memory
OXLSCHRT2K_EXPORT int32_t SCR_nComp();
OXLSCHRT2K_EXPORT int32_t SCR_nEntry();
OXLSCHRT2K_EXPORT int32_t SCR_nItem();
OXLSCHRT2K_EXPORT int32_t SCR_nNet();
OXLSCHRT2K_EXPORT int32_t SCR_nNode();
OXLSCHRT2K_EXPORT int32_t SCR_nSymb();
// The route exports clear the error pair on entry, so read it before calling the next one.
OXLSCHRT2K_EXPORT int32_t SCR_ErrorCode();
OXLSCHRT2K_EXPORT int32_t SCR_ErrorFunc();
OXLSCHRT2K_EXPORT int32_t SCR_Memory();
}
