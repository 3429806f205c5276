#pragma once
// The text fields of a part (a kernel device): its text is a first word, a blank, then fields separated by
// the byte 0x80. Fields come as written (not trimmed, empty ones kept), each with its number as StrToNumber
// reads it; a part that cannot be read, or whose text has no blank, gives no field.
#include <QByteArray>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "o2kspcdata_export.h"

namespace oxl::spice {

struct DeviceFields {
    QStringList texts;            // field 1 at index 0
    std::vector<double> numbers;  // the same
};
O2KSPCDATA_EXPORT DeviceFields ReadDeviceFields(int32_t deviceId);
// The same split of a device text as the kernel keeps it (8-bit).
O2KSPCDATA_EXPORT DeviceFields SplitDeviceText(const QByteArray& text);

}  // namespace oxl::spice
