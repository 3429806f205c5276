#include "main/settings/valuelist.h"

#include <cfloat>
#include <cmath>

#include "platform/compat/numbers.h"

namespace oxl::main {

namespace {

float ItemValue(QStringView item) {
    const double v = compat::ValLocale(item);
    // A number beyond the single range cannot be held; the splitter never fails, so it reads as 0.
    if (!std::isfinite(v) || std::fabs(v) > double(FLT_MAX)) return 0.0f;
    return float(v);
}

void Append(ValueList& list, QStringView item) {
    list.ListText.append(item.toString());
    list.ListValue.push_back(ItemValue(item));
}

}  // namespace

ValueList ParseValueList(QStringView text) {
    ValueList list;
    const qsizetype L = text.size();
    qsizetype pos = 0;  // 0-based scan position
    for (;;) {
        // A quoted item: a double quote at pos that is not the last character and has a closing quote.
        if (pos < L - 1 && text[pos] == u'"') {
            const qsizetype close = text.indexOf(u'"', pos + 1);
            if (close >= 0) {
                const qsizetype comma = text.indexOf(u',', close + 1);
                const qsizetype end = comma >= 0 ? comma - 1 : L - 1;  // the character at end is dropped
                Append(list, text.mid(pos + 1, end - pos - 1));
                pos = end + 2;
                if (pos >= L) break;  // a comma that ends the text adds no empty item
                continue;
            }
            // An opening quote without a closing one is ordinary text.
        }
        const qsizetype comma = text.indexOf(u',', pos);
        if (comma < 0) {
            Append(list, pos < L ? text.mid(pos) : QStringView());
            break;
        }
        Append(list, text.mid(pos, comma - pos));
        pos = comma + 1;
        if (pos >= L) {
            Append(list, QStringView());  // a text that ends with "," has an empty last item
            break;
        }
    }
    list.ListValue[0] = float(list.count());
    return list;
}

}  // namespace oxl::main
