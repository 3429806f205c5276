#include "liblist/engine/comma_list.h"

#include "platform/compat/numbers.h"

namespace oxl::liblist {

namespace {

int32_t numberOf(const QString& item) {
    const double v = compat::StrToNumber(item);
    if (v >= 2147483647.5 || v <= -2147483648.5) return 0;  // no whole number of 32 bits
    return compat::Nearest(v);
}

}  // namespace

CommaList ParseCommaList(const QString& text) {
    CommaList list;
    auto add = [&list](const QString& item) {
        list.items << item;
        list.values.push_back(numberOf(item));
        list.values[0] = static_cast<int32_t>(list.items.size() - 1);
    };
    const qsizetype L = text.size();
    qsizetype p = 0;  // 0-based: the Part counts from 1
    for (;;) {
        const qsizetype quote = text.indexOf(QLatin1Char('"'), p);
        if (quote == p && p < L - 1) {
            const qsizetype q = text.indexOf(QLatin1Char('"'), p + 1);
            if (q < 0) {
                // An opening quote without a closing one: the rest of the text is the last item.
                add(text.mid(p + 1));
                return list;
            }
            add(text.mid(p + 1, q - p - 1));
            p = q + 2;
            if (p >= L) return list;
            continue;
        }
        const qsizetype c = text.indexOf(QLatin1Char(','), p);
        if (c < 0) {
            add(p < L ? text.mid(p) : QString());
            return list;
        }
        add(text.mid(p, c - p));
        p = c + 1;
        if (p >= L) {
            add(QString());
            return list;
        }
    }
}

}  // namespace oxl::liblist
