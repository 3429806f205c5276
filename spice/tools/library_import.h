#pragma once
// What the preprocessing report brings up to date from the libraries while it checks a component: the own
// SPICE tag of a component whose part names a library subcircuit ("@OPAMP.AUDIO"), and the model parameters
// of a model-based element whose part names a library model ("LIB.Q2N#A") and that has none yet.
#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

#include "o2kspced_export.h"

namespace oxl::spice {

// The fields of a part's device text (ReadDeviceFields): the SPICE reference is the third. Empty for no
// part.
O2KSPCED_EXPORT QStringList PartWords(int32_t part);

// A part's SPICE reference (its word 3) taken apart. Names are upper case.
struct PartReference {
    enum Kind { None, Model, Subcircuit } kind = None;
    QString library, model, suffix;  // Model: "LIB.Q2N#A" -> LIB, Q2N, #A (library may be empty)
    QString subcircuit, family;      // Subcircuit: "@OPAMP.AUDIO" -> OPAMP, AUDIO
};
// None also when a "." follows the "#" (no model name) or a name could name a path ("/", "\", "..").
O2KSPCED_EXPORT PartReference ParsePartReference(const QString& word3);

// The parsed references of the parts met in one report run (one device read per part).
class O2KSPCED_EXPORT PartReferences {
public:
    const PartReference& of(int32_t part);

private:
    QHash<int32_t, PartReference> parts_;
};

// Gives the component its own SPICE tag when its part names a library subcircuit, its symbol's tag is a
// library subcircuit and it has no tag of its own: read from the ".SBC" header, the symbol's node numbering
// texts carried over. True when the tag was written.
O2KSPCED_EXPORT bool AdoptPartSubcircuitTag(int32_t component, const PartReference& reference,
                                            uint8_t textStyle);

// For a model-based element whose part names a library model: libraryNote "(lib:LIB.Q2N#A)"; when the
// component has no model parameters, imports them (and the model file and strings) from the model library
// that holds the model and saves them; instanceNote then tells why not (" not found)", " invalid)",
// "unknown)", "incompatible)", "can't create)" after the full model name). Returns true when it wrote.
using ImportMessage = std::function<QString(const char* english, const char* number)>;
O2KSPCED_EXPORT bool CheckComponentLibraries(int32_t component, const PartReference& reference,
                                             const ImportMessage& message, QString& instanceNote,
                                             QString& libraryNote);

}  // namespace oxl::spice
