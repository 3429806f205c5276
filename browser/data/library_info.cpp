#include "browser/data/library_info.h"

#include <sys/stat.h>

#include <QFile>
#include <algorithm>

#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"

namespace oxl::browser {

bool LibraryInfoCache::stampOf(const QString& path, Stamp& stamp) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    stamp.dev = static_cast<uint64_t>(st.st_dev);
    stamp.ino = static_cast<uint64_t>(st.st_ino);
    stamp.size = static_cast<int64_t>(st.st_size);
    stamp.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

void LibraryInfoCache::makeRoom(size_t bytes) {
    while (!libraries_.empty() && bytes_ + bytes > kMaxBytes) {
        auto oldest =
            std::min_element(libraries_.begin(), libraries_.end(),
                             [](const auto& a, const auto& b) { return a.second.used < b.second.used; });
        bytes_ -= oldest->second.bytes.size();
        libraries_.erase(oldest);
    }
}

int32_t LibraryInfoCache::keptCount(const QString& path, Kind kind) const {
    const auto hit = libraries_.find(path);
    Stamp stamp;
    if (hit == libraries_.end() || hit->second.kind != kind || !stampOf(path, stamp) ||
        !(hit->second.stamp == stamp))
        return -1;
    return static_cast<int32_t>(hit->second.bounds.size() / 3);
}

void LibraryInfoCache::clear() {
    libraries_.clear();
    bytes_ = 0;
}

bool LibraryInfoCache::rows(const QString& path, Kind kind, int32_t count, std::vector<LibraryInfoRow>& out) {
    out.clear();
    if (count <= 0) return count == 0;
    Stamp stamp;
    const bool stamped = stampOf(path, stamp);
    auto hit = libraries_.find(path);
    if (hit != libraries_.end() && (!stamped || !(hit->second.stamp == stamp) || hit->second.kind != kind ||
                                    hit->second.bounds.size() != static_cast<size_t>(count) * 3)) {
        bytes_ -= hit->second.bytes.size();
        libraries_.erase(hit);
        hit = libraries_.end();
    }
    if (hit == libraries_.end()) {
        if (infos_.size() < static_cast<size_t>(count)) infos_.resize(static_cast<size_t>(count));
        const QByteArray local = compat::toAnsi(path);
        const int32_t got = kind == Kind::Parts ? E_GetPartInfo(local.constData(), count, infos_.data())
                                                : E_GetSymbolInfo(local.constData(), count, infos_.data());
        if (got != count) return false;
        Library lib;
        lib.kind = kind;
        lib.stamp = stamp;
        size_t size = 0;
        for (int32_t i = 0; i < count; ++i) {
            const KLibObjectInfo& info = infos_[static_cast<size_t>(i)];
            size += info.name.size() + (kind == Kind::Parts ? info.text2 : info.text1).size();
        }
        // The offsets are 32-bit; a library this large is read again each time instead.
        if (!stamped || size >= (size_t{1} << 31)) {
            // Rows that point into the kernel's records, kept until the next library is read.
            out.reserve(static_cast<size_t>(count));
            for (int32_t i = 0; i < count; ++i) {
                const KLibObjectInfo& info = infos_[static_cast<size_t>(i)];
                out.push_back({info.name, kind == Kind::Parts ? info.text2 : info.text1});
            }
            return true;
        }
        lib.bytes.reserve(size);
        lib.bounds.reserve(static_cast<size_t>(count) * 3);
        for (int32_t i = 0; i < count; ++i) {
            const KLibObjectInfo& info = infos_[static_cast<size_t>(i)];
            lib.bounds.push_back(static_cast<uint32_t>(lib.bytes.size()));
            lib.bytes += info.name;
            lib.bounds.push_back(static_cast<uint32_t>(lib.bytes.size()));
            lib.bytes += kind == Kind::Parts ? info.text2 : info.text1;
            lib.bounds.push_back(static_cast<uint32_t>(lib.bytes.size()));
        }
        makeRoom(lib.bytes.size());
        bytes_ += lib.bytes.size();
        hit = libraries_.emplace(path, std::move(lib)).first;
    }
    Library& lib = hit->second;
    lib.used = ++clock_;
    out.reserve(static_cast<size_t>(count));
    const std::string_view all(lib.bytes);
    for (size_t i = 0; i + 2 < lib.bounds.size(); i += 3) {
        out.push_back({all.substr(lib.bounds[i], lib.bounds[i + 1] - lib.bounds[i]),
                       all.substr(lib.bounds[i + 1], lib.bounds[i + 2] - lib.bounds[i + 1])});
    }
    return true;
}

}  // namespace oxl::browser
