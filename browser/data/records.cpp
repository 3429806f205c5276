#include "browser/data/records.h"

#include "platform/compat/codec.h"
#include "platform/compat/strings.h"
#include "platform/shr/tokenizer.h"

namespace oxl::browser {
namespace {

shr::CommandTokenizer splitProperties(const QString& text) {
    shr::CommandTokenizer t;
    const QChar sep(compat::AnsiChar128);
    t.Parse(text, QStringView(&sep, 1));
    return t;
}

}  // namespace

void SetPartProperties(PartResult& r, const QString& text) {
    QString properties = text;
    const int blank = compat::InStr(1, text, u" ");
    if (blank > 0) {
        r.Package = text.left(blank - 1);
        properties = text.mid(blank);
    } else {
        r.Package = text;
    }
    const shr::CommandTokenizer t = splitProperties(properties);
    r.Description = t.Token(1);
    r.ExternalIndexCode = t.Token(2);
    r.SpiceSimulationRef = t.Token(3);
    r.Manufacturer = t.Token(4);
    r.Type = t.Token(5);
    r.Technology = t.Token(6);
    r.PackageType = t.Token(7);
    r.SimulationFunction = t.Token(8);
    r.SpiceRefs = t.Token(9);
    r.Symbols = t.Token(10);
    shr::CommandTokenizer symbols;
    symbols.Parse(r.Symbols, u",");
    r.FirstSymbol = symbols.Count() > 0 ? symbols.Token(1) : QString();
}

void SetSymbolProperties(SymbolResult& r, const QString& text, bool withSpares) {
    const shr::CommandTokenizer t = splitProperties(text);
    r.Description = t.Token(1);
    r.Type = t.Token(2);
    r.SimulationFunction = t.Token(3);
    r.SpiceRefs = t.Token(4);
    if (withSpares) {
        r.Spare1 = t.Token(5);
        r.Spare2 = t.Token(6);
    }
}

void SetPackageProperties(PackageResult& r, const QString& text) {
    const shr::CommandTokenizer t = splitProperties(text);
    r.Description = t.Token(1);
    r.Type = t.Token(2);
    r.JedecOrShape = t.Token(3);
}

}  // namespace oxl::browser
