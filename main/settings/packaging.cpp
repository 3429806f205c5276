// Packaging and label generation (section PACKAGING) and image sizes (section IMAGES).
#include <cmath>
#include <variant>
#include <vector>

#include "main/settings/sections.h"
#include "main/settings/settingsnumbers.h"
#include "main/settings/valuelist.h"
#include "platform/compat/numbers.h"
#include "platform/shr/settings.h"

namespace oxl::main {

using detail::SetLong;
using detail::StrNum;

namespace {

const QString kPackaging = QStringLiteral("PACKAGING");
const QString kImages = QStringLiteral("IMAGES");
const QString kVectorFont = QStringLiteral("Oxlen 2000 Vector Font");

// The fields of a record in list position order.
using Field = std::variant<int32_t*, QString*>;

// The order here is the order of the items in the stored list, for reading and writing alike, so
// moving an entry changes the meaning of saved lists and of the factory strings below. The
// pointers lead into r and are valid only as long as it is. The text field stands last because
// RecordValue puts no comma after it.
std::vector<Field> Fields(CompNamePrefsRecord& r) {
    return {&r.Generate, &r.Format, &r.Size, &r.RepackLocation, &r.Style, &r.FontName};
}
// PinoutText comes first, so Generate is item 2 of this list, not item 1 as in the component name
// list.
std::vector<Field> Fields(PinoutPrefsRecord& r) {
    return {&r.PinoutText,     &r.Generate, &r.Format, &r.Size,
            &r.RepackLocation, &r.Contents, &r.Style,  &r.FontName};
}
std::vector<Field> Fields(DescriptionPrefsRecord& r) {
    return {&r.Generate,          &r.Format,         &r.Size,
            &r.RepackLocation,    &r.PartName,       &r.PartFullName,
            &r.ExternalIndexCode, &r.SpiceReference, &r.GroupName,
            &r.GroupNameAsValue,  &r.Style,          &r.FontName};
}
std::vector<Field> Fields(CompLabelPrefsRecord& r) {
    return {&r.Create, &r.AddCompName, &r.AddPinDescription, &r.Entry, &r.AddPartName, &r.UseFontList,
            &r.Size,   &r.Style,       &r.FontName};
}
// The list order differs from the struct, which declares FontName before Size: "0,1,Oxlen 2000
// Vector Font" gives UseFontList 0, Size 1 and then the font name.
std::vector<Field> Fields(LayoutLabelPrefsRecord& r) {
    return {&r.UseFontList, &r.Size, &r.FontName};
}

// Fills the record from its comma list, with factory as the default handed to the service. Only
// positions that both the list and the record have are assigned: a stored "1,0" for the component
// name record sets Generate and Format and leaves the other four fields as they were, not at their
// factory values. Surplus items are ignored.
template <typename Record>
void ReadRecord(const SettingsService& svc, const QString& key, const QString& factory, Record& record) {
    const ValueList items = ParseValueList(svc.ReadSetting(kPackaging, key, factory));
    const std::vector<Field> fields = Fields(record);
    // List items count from 1 and the vector from 0, so item 6 of PREFCOMPNAME goes to fields[5],
    // the font name.
    for (int p = 1; p <= int(fields.size()) && p <= items.count(); ++p) {
        // SetLong rounds halves to the even neighbour (2.5 gives 2) and keeps the field's old
        // value when the number does not fit 32 bits.
        if (auto number = std::get_if<int32_t*>(&fields[size_t(p - 1)]))
            SetLong(**number, items.value(p));
        else
            *std::get<QString*>(fields[size_t(p - 1)]) = items.text(p);
    }
}

// Each numeric field with a leading blank when not negative and followed by ",", then the font name.
template <typename Record>
QString RecordValue(const Record& record) {
    // The numbers 1, 0, 1, 0, 0 and the vector font become " 1, 0, 1, 0, 0,Oxlen 2000 Vector
    // Font".
    QString text;
    // Fields wants a record it may change, so the const is cast away; the loop only reads through
    // the pointers.
    for (const Field& f : Fields(const_cast<Record&>(record))) {
        if (auto number = std::get_if<int32_t*>(&f))
            text += StrNum(**number) + u',';
        else
            text += detail::ListItem(*std::get<QString*>(f));
    }
    return text;
}

}  // namespace

void ReadPackagingSettings(const SettingsService& svc, PackagingPrefs& prefs) {
    ReadRecord(svc, QStringLiteral("PREFCOMPNAME"), QStringLiteral("1,0,1,0,0,Oxlen 2000 Vector Font"),
               prefs.CompNamePrefs);
    ReadRecord(svc, QStringLiteral("PREFPINOUT"), QStringLiteral("1,1,0,1,0,0,0,Oxlen 2000 Vector Font"),
               prefs.PinoutPrefs);
    ReadRecord(svc, QStringLiteral("PREFDESCRIPTION"),
               QStringLiteral("1,0,1,0,1,0,0,0,1,0,0,Oxlen 2000 Vector Font"), prefs.DescriptionPrefs);
}

void ReadLabelSettings(const SettingsService& svc, PackagingPrefs& prefs) {
    ReadRecord(svc, QStringLiteral("PREFCOMPLABEL"), QStringLiteral("1,1,1,1,1,1,1,1856,0"),
               prefs.CompLabelPrefs);
    ReadRecord(svc, QStringLiteral("PREFLAYCOMPLABEL"), QStringLiteral("0,1,") + kVectorFont,
               prefs.LayoutLabelPrefs);
}

void WritePackagingSettings(const PackagingPrefs& prefs, SettingsService& svc) {
    svc.WriteSetting(kPackaging, QStringLiteral("PREFCOMPNAME"), RecordValue(prefs.CompNamePrefs));
    svc.WriteSetting(kPackaging, QStringLiteral("PREFPINOUT"), RecordValue(prefs.PinoutPrefs));
    svc.WriteSetting(kPackaging, QStringLiteral("PREFDESCRIPTION"), RecordValue(prefs.DescriptionPrefs));
}

void WriteLabelSettings(const PackagingPrefs& prefs, SettingsService& svc) {
    svc.WriteSetting(kPackaging, QStringLiteral("PREFCOMPLABEL"), RecordValue(prefs.CompLabelPrefs));
    // This list is built by hand because its numbers take another form: fabs drops the sign of
    // UseFontList and CStr adds no leading blank. UseFontList -1 with Size 3 is written as "1,3,"
    // and the font name, so the flag reads back as 1. The item order has to match Fields for this
    // record.
    const LayoutLabelPrefsRecord& l = prefs.LayoutLabelPrefs;
    svc.WriteSetting(kPackaging, QStringLiteral("PREFLAYCOMPLABEL"),
                     compat::CStr(std::fabs(double(l.UseFontList))) + u',' + compat::CStr(double(l.Size)) +
                         u',' + detail::ListItem(l.FontName));
}

// Only the widths are read, as one size serves both directions. The default 16 must equal the one
// in WriteImageSizeSettings, or a size nobody touched would look changed there.
void ReadImageSizeSettings(SettingsStore& s, const SettingsService& svc) {
    SetLong(s.ExplorerImageSize,
            compat::Val(svc.ReadSetting(kImages, QStringLiteral("EXPWIDTH"), QStringLiteral("16"))));
    SetLong(s.TasksImageSize,
            compat::Val(svc.ReadSetting(kImages, QStringLiteral("TASKWIDTH"), QStringLiteral("16"))));
}

void WriteImageSizeSettings(const SettingsStore& s, SettingsService& svc) {
    // Icons are square: a size the user chose goes into width and height, and a height stored beside a
    // width other than it becomes that width. Otherwise a size left as it was read is not written: a key the
    // file lacks keeps the main window's own default, so the icons stay as they were.
    const auto write = [&](const QString& widthKey, const QString& heightKey, int32_t size) {
        const QString width = svc.ReadSetting(kImages, widthKey, QString());
        int32_t read = 0, height = 0;
        SetLong(read, compat::Val(width.isEmpty() ? QStringLiteral("16") : width));
        const QString heightText = svc.ReadSetting(kImages, heightKey, QString());
        SetLong(height, compat::Val(heightText));
        // With width 16 and height 32 stored, an unchanged size 16 still writes 16 to both keys.
        // With no width stored, size 16 writes nothing and size 24 writes both.
        if (size == read && (width.isEmpty() || heightText.isEmpty() || height == read)) return;
        svc.WriteSetting(kImages, widthKey, StrNum(size));
        svc.WriteSetting(kImages, heightKey, StrNum(size));
    };
    write(QStringLiteral("EXPWIDTH"), QStringLiteral("EXPHEIGHT"), s.ExplorerImageSize);
    write(QStringLiteral("TASKWIDTH"), QStringLiteral("TASKHEIGHT"), s.TasksImageSize);
}

}  // namespace oxl::main
