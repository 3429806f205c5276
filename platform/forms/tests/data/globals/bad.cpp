// Samples the checker must find: each marked line holds mutable state outside a context object.
#include <QString>
#include <vector>

namespace oxl::sample {

int g_dialogCount = 0;  // EXPECT-GLOBAL
QString g_helpFile;  // EXPECT-GLOBAL
static std::vector<int> s_cursors{1, 2, 3};  // EXPECT-GLOBAL
const char* kTitle = "Oxlen 2000";  // EXPECT-GLOBAL
int table[4] = {1, 2, 3, 4};  // EXPECT-GLOBAL
extern int g_elsewhere;  // EXPECT-GLOBAL
struct {
    int a;
} g_anonymous;  // EXPECT-GLOBAL

namespace {
bool g_busy = false;  // EXPECT-GLOBAL
}

class Holder {
public:
    static int instances;  // EXPECT-GLOBAL
    inline static QString last;  // EXPECT-GLOBAL
    static int count();
    static constexpr int kMax = 3;
    int member = 0;
};

int Holder::count() {
    static int calls = 0;  // EXPECT-GLOBAL
    if (calls > 0) {
        static QString cached;  // EXPECT-GLOBAL
        return static_cast<int>(cached.size());
    }
    auto f = [] {
        static int inLambda = 0;  // EXPECT-GLOBAL
        return ++inLambda;
    };
    return ++calls + f();
}

}  // namespace oxl::sample
