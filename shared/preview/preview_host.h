#pragma once
// What a module that carries the print preview supplies: its page drawing and a few module-wide values.
#include <QIcon>
#include <QRgb>
#include <QString>
#include <cstdint>

#include "oxlshared_export.h"

namespace oxl::shared {

class OXLSHARED_EXPORT PreviewHost {  // the SPICE editor, the simulator and the thermal analyser
public:
    virtual ~PreviewHost();
    // Draws the host's drawing into the kernel drawing context dc as mapped; leaves dc open.
    virtual int DrawPageContents(int32_t dc, int32_t& flags, int32_t& arg1, int32_t& arg2, int32_t& arg3) = 0;
    virtual int lengthUnit() const = 0;               // 0 inches, 1 millimetres
    virtual QRgb screenColour(int index) const = 0;   // entry 63: sheet views' background
    virtual void setPrintDrawMode(int32_t mode) = 0;  // 64 while printing, 0 otherwise
    virtual void setPreviewOpen(bool open) = 0;
    virtual QIcon windowIcon() const = 0;
    virtual QString pageSettingsKey() const = 0;  // the module key under which page settings are kept
    // Length units per millimetre of the host's unit: {1/25.4, 1.0}.
    double unitFactor() const { return lengthUnit() == 0 ? 1.0 / 25.4 : 1.0; }
};

}  // namespace oxl::shared
