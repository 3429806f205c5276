// A module's data folder is checked like any other.
#include <vector>

namespace oxl::sample {

std::vector<int>& marks() {
    static std::vector<int> list;  // EXPECT-GLOBAL
    return list;
}

}  // namespace oxl::sample
