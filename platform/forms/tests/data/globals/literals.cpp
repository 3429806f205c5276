// Character literals, digit separators and const containers: the quote of u' ' opens a literal and the
// quotes of 1'000'000 do not, so the statics after them are still seen; a const array of pointers is
// constant.
#include <QString>
#include <array>

namespace oxl::sample {

const std::array<const char*, 2> kSections = {"A", "B"};
constexpr int kMillion = 1'000'000;
std::array<const char*, 2> g_sections = {"A", "B"};  // EXPECT-GLOBAL

QString spaced(QString s) {
    return s.remove(u' ');
}

int counter() {
    static int calls = 0;  // EXPECT-GLOBAL
    return ++calls + kMillion;
}

}  // namespace oxl::sample
