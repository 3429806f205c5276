#pragma once
// Records that kernel calls fill or take. Field order follows the legacy 32-bit layouts; texts are
// kernel-owned pointers (valid until their owner changes, is deleted, or the database is discarded or
// loaded).
#include <cstdint>
#include <string>

struct KPoint {
    int32_t x = 0, y = 0;
};
struct KRect {
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
struct KViewRecord {
    int32_t scale = 0, widthPx = 0, heightPx = 0, centreX = 0, centreY = 0, flags = 0;
};

struct KPageRecord {
    int32_t id = 0, status = 0, centreX = 0, centreY = 0, displayFlag = 0, scale = 0;
};

struct KItemRecord {
    int32_t kind = 0, attribute = 0, link = 0, x = 0, y = 0;
    uint8_t style1 = 0, style2 = 0;
    int32_t width = 0, gap = 0, angle = 0;
    int32_t k1 = 0, k2 = 0, k3 = 0, k4 = 0;  // kind-specific values (k3, k4 unused by texts)
    const char* text = nullptr;              // kinds 6 and 8
    const char* fontName = nullptr;          // kind 8 (kind 6: the vector font's name)
};

struct KSymbolRecord {
    int32_t status = 0, entryCount = 0;
    const char* name = nullptr;
    int32_t simCode = 0;
    const char* propertyText = nullptr;
};
struct KEntryRecord {
    int32_t kind = 0, status = 0, x = 0, y = 0;
    const char* attrText = nullptr;
    int32_t attrX = 0, attrY = 0, attrAngle = 0, attrValue = 0;
    const char* simName = nullptr;
    int32_t rotation = 0, padStack = 0;  // pads: rotation and padStack at legacy 16 and 20
};
struct KPadStackRecord {
    int32_t status = 0, hole1 = 0, hole2 = 0;
};

struct KDeviceRecord {
    int32_t status = 0;
    const char* name = nullptr;
    const char* secondName = nullptr;
    const char* thirdText = nullptr;
    int32_t supplyPinCount = 0, groupCount = 0;
};
struct KGroupRecord {
    const char* name1 = nullptr;
    const char* name2 = nullptr;
    int32_t pinCount = 0;
};
struct KPinRecord {
    int32_t number = 0;
    const char* name = nullptr;
};

struct KComponentRecord {
    int32_t status = 0;
    const char* name = nullptr;
    int32_t x = 0, y = 0, symbolId = 0, partId = 0, layoutCompId = 0, gate = 0, pageId = 0, further = 0,
            angle = 0, value = 0;
};
struct KLayoutCompRecord {
    int32_t status = 0;
    const char* name = nullptr;
    int32_t x = 0, y = 0, angle = 0, packageId = 0, partId = 0, value = 0, gateSlots = 0;
};

struct KNetRecord {
    int32_t status = 0;
    const char* name = nullptr;
    int32_t nodeCount = 0;
};
struct KNodeRecord {
    int32_t status = 0, schComp = 0, schEntry = 0, layComp = 0, layEntry = 0, x = 0, y = 0;
};
struct KBusRecord {
    int32_t status = 0;
    const char* name = nullptr;
    int32_t slotCount = 0;
};

struct KBranchRecord {
    int32_t status = 0, netOrBus = 0, pageId = 0, recordCount = 0;
};
struct KBranchPointRecord {
    int32_t kind = 0, ref = 0, x = 0, y = 0;
};
struct KJunctionRecord {
    int32_t status = 0, pageId = 0, x = 0, y = 0, reserved1 = 0, reserved2 = 0;
};

struct KTraceRecord {
    int32_t status = 0, net = 0, recordCount = 0;
};
// Arc records (flags & 16) hold centre x, centre y and radius in ref, layer and width.
struct KTracePointRecord {
    int32_t flags = 0, ref = 0, layer = 0, width = 0, gap = 0, x = 0, y = 0;
};
struct KBendPointRecord {
    int32_t status = 0, x = 0, y = 0;
};
struct KViaRecord {
    int32_t flags = 0, x = 0, y = 0, value = 0, padStack = 0;
};

// Library directory information; the strings belong to the caller's array.
struct KLibObjectInfo {
    std::string name, text1, text2;
    int32_t value = 0;
};
