#pragma once
// The hierarchy stack: the design's named file "HIERSTCK" of 19-byte records (component id, 15-byte
// hierarchy name), most recent descent first. The simulator window keeps its stack in the same file.
#include <QString>
#include <cstdint>

#include "oxlfamily_export.h"
#include "shared/family/family_module.h"

namespace oxl::shared {

constexpr int kHierRecordSize = 19;
constexpr int kHierNameSize = 15;

// A name as the stack stores it: cut or blank-padded to 15 characters.
OXLFAMILY_EXPORT QString StackName(const QString& name);
OXLFAMILY_EXPORT void ReadHierStack(FamilyModule& m);
// status 0 on success. The new file is written first and then replaces the old one, so a failure leaves
// the stack as it was.
OXLFAMILY_EXPORT void PushHierStack(FamilyModule& m, int32_t& status, int32_t compId);
OXLFAMILY_EXPORT void PopHierStack(FamilyModule& m, int32_t& status);
// The hierarchy of a stack entry: by its exact name, else by the 15-character prefix; several candidates
// are decided by which one holds the entry's component. 0 when none is found, -1 when still ambiguous.
OXLFAMILY_EXPORT int32_t FindStackHierarchy(const HierStackEntry& entry);
// The text report of the stack (ReadHierStack first).
OXLFAMILY_EXPORT void ShowHierStack(FamilyModule& m, QString& text,
                                    const std::function<QString(const char*, const char*)>& msg);

// The name of the circuit at the top of the stack (its oldest record), the current circuit's without one.
OXLFAMILY_EXPORT QString StackTopName(const FamilyModule& m);
// The stack's component ids from the oldest descent to the newest, each followed by ":"; with a flag other
// than 0 a leading ":" when not empty.
OXLFAMILY_EXPORT QString HierarchyPathPrefix(const FamilyModule& m, int flag);

}  // namespace oxl::shared
