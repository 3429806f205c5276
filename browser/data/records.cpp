#include "browser/data/records.h"

#include "platform/compat/codec.h"
#include "platform/compat/strings.h"

namespace oxl::browser {
namespace {

// The fields of a property text, separated by character 128; empty fields count. One split instead of a
// tokenizer that grows each field a character at a time: every search row goes through here.
class Fields {
public:
    explicit Fields(const QString& text) : fields_(text.split(QChar(compat::AnsiChar128))) {}
    QString Token(int i) const { return i >= 1 && i <= fields_.size() ? fields_.at(i - 1) : QString(); }

private:
    QStringList fields_;
};

Fields splitProperties(const QString& text) {
    return Fields(text);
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
    const Fields t = splitProperties(properties);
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
    r.FirstSymbol = r.Symbols.left(r.Symbols.indexOf(u','));
}

void SetSymbolProperties(SymbolResult& r, const QString& text, bool withSpares) {
    const Fields t = splitProperties(text);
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
    const Fields t = splitProperties(text);
    r.Description = t.Token(1);
    r.Type = t.Token(2);
    r.JedecOrShape = t.Token(3);
}

}  // namespace oxl::browser
