#include "browser/data/records.h"

#include "platform/compat/codec.h"
#include "platform/compat/strings.h"

#include <algorithm>

namespace oxl::browser {
namespace {

// The fields of a property text from a start on, separated by character 128; empty fields count. Each field
// is cut from the text in turn, as a split would give it, without a list of them: every search row goes
// through here.
class Fields {
public:
    explicit Fields(const QString& text, qsizetype from = 0) : text_(text), from_(from) {}
    // The next field; a null text once every field has been given.
    QString next() {
        if (from_ > text_.size()) return QString();
        qsizetype end = text_.indexOf(QChar(compat::AnsiChar128), from_);
        if (end < 0) end = text_.size();
        QString field = text_.sliced(from_, end - from_);
        from_ = end + 1;
        return field;
    }

private:
    const QString text_;  // shared, not copied: the text may be a field of the record being set
    qsizetype from_;
};

// The same fields of a property text in the library's 8-bit code, each field converted on its own: the text
// as a whole is never made. With `reuse`, a field whose bytes are the last ones seen in its place is the
// string made then.
class AnsiFields {
public:
    AnsiFields(std::string_view text, size_t from, PartTextFields* reuse)
        : text_(text), from_(from), reuse_(reuse) {}
    QString next() {
        if (from_ > text_.size()) return QString();
        size_t end = text_.find('\x80', from_);
        if (end == std::string_view::npos) end = text_.size();
        const std::string_view field = text_.substr(from_, end - from_);
        from_ = end + 1;
        return made(field);
    }
    // The text of bytes in the next field's place.
    QString made(std::string_view bytes) {
        const size_t slot = slot_++;
        // Empty, not null, as a split gives it, and nothing allocated.
        if (bytes.empty()) return QString(reinterpret_cast<const QChar*>(u""), 0);
        if (!reuse_ || slot >= PartTextFields::kFields) return convert(bytes);
        PartTextFields::Last& last = reuse_->last[slot];
        if (last.bytes != bytes) {
            last.bytes.assign(bytes);
            last.text = convert(bytes);
        }
        return last.text;
    }

private:
    static QString convert(std::string_view bytes) {
        return compat::fromAnsi(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    }
    std::string_view text_;
    size_t from_;
    PartTextFields* reuse_;
    size_t slot_ = 0;
};

template <class Text, class Package>
void setPart(PartResult& r, Text& t, Package package) {
    r.Package = package();
    r.Description = t.next();
    r.ExternalIndexCode = t.next();
    r.SpiceSimulationRef = t.next();
    r.Manufacturer = t.next();
    r.Type = t.next();
    r.Technology = t.next();
    r.PackageType = t.next();
    r.SimulationFunction = t.next();
    r.SpiceRefs = t.next();
    r.Symbols = t.next();
    r.FirstSymbol = r.Symbols.left(r.Symbols.indexOf(u','));
}

}  // namespace

void SetPartProperties(PartResult& r, const QString& text) {
    const int blank = compat::InStr(1, text, u" ");
    Fields t(text, blank > 0 ? blank : 0);
    setPart(r, t, [&] { return blank > 0 ? text.left(blank - 1) : text; });
}

void SetPartProperties(PartResult& r, std::string_view ansi, PartTextFields* reuse) {
    const size_t blank = ansi.find(' ');
    AnsiFields t(ansi, blank == std::string_view::npos ? 0 : blank + 1, reuse);
    setPart(r, t, [&] { return t.made(ansi.substr(0, blank)); });
}

void SetSymbolProperties(SymbolResult& r, const QString& text, bool withSpares) {
    Fields t(text);
    r.Description = t.next();
    r.Type = t.next();
    r.SimulationFunction = t.next();
    r.SpiceRefs = t.next();
    if (withSpares) {
        r.Spare1 = t.next();
        r.Spare2 = t.next();
    }
}

void SetPackageProperties(PackageResult& r, const QString& text) {
    Fields t(text);
    r.Description = t.next();
    r.Type = t.next();
    r.JedecOrShape = t.next();
}

}  // namespace oxl::browser
