// Constructs the checker must accept: constants, declarations, functions, classes and members.
#include <QRegularExpression>
#include <QString>
#include <array>
#include <functional>

namespace oxl::sample {

constexpr int kTwips = 15;
const QString kName = QStringLiteral("Oxlen2000");
// The second const fixes the pointer itself; without it the variable could be pointed elsewhere
// and would be mutable state.
const char* const kKey = "O2KSPCED";
static const int kLimit = 11;
constexpr std::array<int, 3> kTable{1, 2, 3};
inline constexpr const char* kOther = "x";
class Forward;
struct Point;
enum class Mode : int;
using Callback = std::function<void(int)>;
typedef int Handle;
int helper(int a, int b);
// The default argument brings an equals sign and nested parentheses, yet this only declares a
// function.
QString describe(const QString& text = QString());
template <class T>
T twice(T v) {
    return v + v;
}

struct Record {
    int Status = 0;
    QString Name{QStringLiteral("x")};
    static Record make(int status);
    static const int kSize = 3;
    std::array<int, 2> pair{{1, 2}};
};

class Widget {
public:
    Widget() : value_{1}, name_(QStringLiteral("w")) {}
    explicit Widget(int v) : value_(v) {
        for (int i = 0; i < v; ++i) {
            value_ += i;
        }
    }
    int value() const { return value_; }
    void run() {
        // Built on the first call and kept, but const, so later calls cannot assign to it.
        static const QRegularExpression re(QStringLiteral("^a+$"));
        static constexpr int kLocal = 2;
        switch (value_) {
        case 1:
            value_ = kLocal;
            break;
        default:
            break;
        }
        auto lambda = [this](int x) { return x + value_; };
        // The valid pattern gives 1, so a default Widget goes from 1 to 2 in the switch and to 1 +
        // 2 = 3 here.
        value_ = lambda(static_cast<int>(re.isValid()));
    }

private:
    int value_ = 0;
    QString name_;
};

enum Colour { Red, Green };
namespace {
int hidden(int x) { return x * kTwips; }
}  // namespace

Record Record::make(int status) {
    Record r;
    // make(5) gives 5 + 11 * 15 = 170.
    r.Status = status + hidden(kLimit);
    return r;
}

}  // namespace oxl::sample
