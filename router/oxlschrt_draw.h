// Drawing exports of the schematic wire router OXLSCHRT2K: they draw into the editor's kernel drawing context
// (handed in with PG_OpenDC) and load the library's cursors.
#pragma once

#include <QCursor>
#include <cstdint>

#include "oxlschrt2k_export.h"
#include "router/oxlschrt.h"

// Handles of the library's own cursors ("CURS0" ... "CURS3") are kRouterCursorBase + 1 ... + 4.
constexpr int32_t kRouterCursorBase = 0x52430000;

extern "C" {

OXLSCHRT2K_EXPORT int32_t PG_OpenDC(int32_t dc, int32_t unused1, int32_t unused2);
OXLSCHRT2K_EXPORT int32_t PG_CloseDC(int32_t show);
OXLSCHRT2K_EXPORT int32_t PG_RealPosition(SCR_Point* p);
OXLSCHRT2K_EXPORT int32_t PG_DevicePosition(SCR_Point* p);
OXLSCHRT2K_EXPORT int32_t PG_LineMF(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
OXLSCHRT2K_EXPORT int32_t PG_DrawRectMF(const SCR_Point* a, const SCR_Point* b);
OXLSCHRT2K_EXPORT int32_t PG_LoadCursor(int32_t n);

OXLSCHRT2K_EXPORT int32_t SCR_RedrawPage();
OXLSCHRT2K_EXPORT int32_t SCR_DrawOneNet(int32_t net, int32_t mode);
OXLSCHRT2K_EXPORT int32_t SCR_DrawOneBranch(int32_t branch, int32_t mode);
OXLSCHRT2K_EXPORT int32_t SCR_DrawOneSegment(int32_t bpoint, int32_t mode);
OXLSCHRT2K_EXPORT int32_t SCR_DrawBranchesMarkedToDelete(int32_t mode);
}

// The Qt cursor of a handle from PG_LoadCursor (a C++ export: the editor sets it on its view).
OXLSCHRT2K_EXPORT QCursor PG_QtCursor(int32_t handle);
