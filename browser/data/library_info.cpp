/*
 * Keeps the names and texts of library objects in memory, so that repeated searches need not go
 * through the kernel again. A caller asks rows() with the count from the library's header; a kept
 * library is handed out if its file stamp, kind and count still match, otherwise the file is read
 * in steps and packed into a few long strings with end offsets. Kept libraries share one byte
 * budget, and the least recently used are dropped first. The returned view points into the cache's
 * own storage, so it must not be used after a later call that drops or replaces that library.
 */
#include "browser/data/library_info.h"

#include <sys/stat.h>

#include <QFile>
#include <algorithm>

#include "oxlkrn/kernel.h"
#include "oxlkrn/library_steps.h"
#include "platform/compat/codec.h"

namespace oxl::browser {

// Built once per library on first ask, by appending each row's package to one string and noting
// where it ends.
std::string_view LibraryInfoRows::packages() const {
    if (!packages_->made) {
        Packages& p = *packages_;
        p.bytes.clear();
        p.ends.clear();
        p.ends.reserve(size());
        for (size_t i = 0; i < size(); ++i) {
            const std::string_view t = text(i);
            // A text without a blank counts as a package in full, because find then gives npos.
            // The texts "DIP14 a", "" and "SO8" give the bytes DIP14SO8 and the ends 5, 5, 8.
            p.bytes += t.substr(0, t.find(' '));
            p.ends.push_back(static_cast<uint32_t>(p.bytes.size()));
        }
        p.made = true;
    }
    return packages_->bytes;
}

// With the ends 5, 5, 8, byte 4 belongs to row 0 and byte 5 to row 2. packages() must have run
// first, as it fills the ends searched here.
size_t LibraryInfoRows::packageRow(size_t at) const {
    // The first row whose package ends after the byte (rows of an empty package end where the one before
    // does, and are passed over).
    return static_cast<size_t>(
        std::upper_bound(packageEnds_->begin(), packageEnds_->end(), static_cast<uint32_t>(at)) -
        packageEnds_->begin());
}

// Device and inode tell apart a file replaced by another of the same size and time. False means
// the path is no regular file or cannot be queried, and the stamp is then left untouched.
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
    // Stops at an empty cache, so a library larger than the whole budget pushes out all the others
    // and is still kept.
    while (!libraries_.empty() && bytes_ + bytes > kMaxBytes) {
        auto oldest =
            std::min_element(libraries_.begin(), libraries_.end(),
                             [](const auto& a, const auto& b) { return a.second.used < b.second.used; });
        bytes_ -= oldest->second.bytes();
        libraries_.erase(oldest);
    }
}

void LibraryInfoCache::clear() {
    libraries_.clear();
    bytes_ = 0;
}

// An empty name ends where the one before it ends and keeps the 0 byte: the names R1, "" and C2
// give R, 0, C. The name ends sit at the even places of ends, the text ends at the odd ones.
void LibraryInfoCache::Library::makeFirsts() {
    const size_t rows = ends.size() / 2;
    firsts.assign(rows, '\0');
    uint32_t from = 0;
    for (size_t i = 0; i < rows; ++i) {
        const uint32_t end = ends[2 * i];
        if (end > from) firsts[i] = names[from];
        from = end;
    }
}

// The view's pointers are set anew on each use, because a library is moved into its final place
// after it is read and pointers taken earlier would refer to the old object.
const LibraryInfoRows* LibraryInfoCache::use(Library& lib) {
    lib.used = ++clock_;
    lib.view.names_ = &lib.names;
    lib.view.texts_ = &lib.texts;
    lib.view.ends_ = &lib.ends;
    lib.view.firsts_ = &lib.firsts;
    lib.view.read_ = &lib.read;
    lib.view.packages_ = &lib.packages;
    lib.view.packageEnds_ = &lib.packages.ends;
    return &lib.view;
}

// A stale entry is only passed over here; rows() is what removes it.
const LibraryInfoRows* LibraryInfoCache::kept(const QString& path, Kind kind) {
    const auto hit = libraries_.find(path);
    Stamp stamp;
    if (hit == libraries_.end() || hit->second.kind != kind || !stampOf(path, stamp) ||
        !(hit->second.stamp == stamp))
        return nullptr;
    return use(hit->second);
}

const LibraryInfoRows* LibraryInfoCache::rows(const QString& path, Kind kind, int32_t count,
                                              const std::function<bool()>& between,
                                              const NamePrefilter* wanted) {
    if (count < 0) return nullptr;
    // The filter works on part names only, so for symbols, or when it is inactive, the library is
    // read whole.
    if (wanted && (!wanted->active() || kind != Kind::Parts)) wanted = nullptr;
    // The stamp is taken before the read: if the file changes meanwhile, the kept stamp is the
    // older one and the next look finds a mismatch.
    Stamp stamp;
    const bool stamped = stampOf(path, stamp);
    auto hit = libraries_.find(path);
    // Each row has two ends, so a header count of 3 needs 6 of them. Rows lacking texts serve a
    // filtered search but not one that needs every text.
    if (hit != libraries_.end() && (!stamped || !(hit->second.stamp == stamp) || hit->second.kind != kind ||
                                    hit->second.ends.size() != static_cast<size_t>(count) * 2 ||
                                    (!wanted && !hit->second.read.empty()))) {
        bytes_ -= hit->second.bytes();
        libraries_.erase(hit);
        hit = libraries_.end();
    }
    if (hit != libraries_.end()) return use(hit->second);
    if (count == 0) {
        unkept_ = Library{};
        return use(unkept_);
    }
    const QByteArray local = QFile::encodeName(path);
    Library fresh;
    fresh.kind = kind;
    fresh.stamp = stamp;
    if (kind == Kind::Parts) {
        // Each step appends the names and texts in place: nothing per part is built or copied twice.
        fresh.ends.reserve(static_cast<size_t>(count) * 2);
        KPartNameFilter filter;
        if (wanted) {
            filter.accepts = [](const void* prefilter, std::string_view name) {
                return !static_cast<const NamePrefilter*>(prefilter)->rejects(name);
            };
            filter.context = wanted;
            fresh.read.reserve(static_cast<size_t>(count));
        }
        // A count of 3000 is read in steps of 256, 2048 and 696. A stop or a refusal returns
        // before anything is stored, so no half-read library enters the cache.
        for (int32_t start = 0; start < count;) {
            if (start > 0 && between && !between()) return nullptr;
            const int32_t step = std::min(start == 0 ? kFirstStep : kStep, count - start);
            if (E_GetPartTextsFrom(local.constData(), start, step, fresh.names, fresh.texts, fresh.ends,
                                   wanted ? &filter : nullptr, wanted ? &fresh.read : nullptr) != step)
                return nullptr;
            start += step;
            // Room for the rest as the first step suggests, so that the kept texts are not grown by doubling.
            if (start == kFirstStep && start < count) {
                const auto room = [&](std::string& s) {
                    // Scales the first step's size to the full count and adds a sixteenth: 5000
                    // bytes from 256 of 2560 parts reserve 53125.
                    s.reserve(s.size() * static_cast<size_t>(count) / static_cast<size_t>(step) * 17 / 16);
                };
                room(fresh.names);
                room(fresh.texts);
            }
        }
        if (fresh.read.find('\0') == std::string::npos) fresh.read = std::string();  // every text read
        // Little more held than kept: a library whose first step was not like the rest gives back the room.
        for (std::string* s : {&fresh.names, &fresh.texts})
            if (s->capacity() > s->size() + s->size() / 4 + 4096) s->shrink_to_fit();
    } else {
        // The buffer only grows, so records past count may be left from an earlier library; the
        // loops below must stop at count.
        if (infos_.size() < static_cast<size_t>(count)) infos_.resize(static_cast<size_t>(count));
        for (int32_t start = 0; start < count;) {
            if (start > 0 && between && !between()) return nullptr;
            const int32_t step = std::min(start == 0 ? kFirstStep : kStep, count - start);
            KLibObjectInfo* at = infos_.data() + start;
            // The first step reads and checks the file, the others take up where it left off.
            const int32_t got = start == 0 ? E_GetSymbolInfo(local.constData(), step, at)
                                           : E_GetSymbolInfoFrom(local.constData(), start, step, at);
            if (got != step) return nullptr;
            start += got;
        }
        size_t names = 0, texts = 0;
        for (int32_t i = 0; i < count; ++i) {
            names += infos_[static_cast<size_t>(i)].name.size();
            texts += infos_[static_cast<size_t>(i)].text1.size();
        }
        // The offsets are 32-bit: names or texts of 4 GB or more cannot be listed.
        if (names >= (size_t{1} << 32) || texts >= (size_t{1} << 32)) return nullptr;
        fresh.names.reserve(names);
        fresh.texts.reserve(texts);
        fresh.ends.reserve(static_cast<size_t>(count) * 2);
        for (int32_t i = 0; i < count; ++i) {
            const KLibObjectInfo& info = infos_[static_cast<size_t>(i)];
            fresh.names += info.name;
            fresh.ends.push_back(static_cast<uint32_t>(fresh.names.size()));
            fresh.texts += info.text1;
            fresh.ends.push_back(static_cast<uint32_t>(fresh.texts.size()));
        }
    }
    fresh.makeFirsts();
    // A library whose file cannot be told apart from a changed one later, or a huge one, is read again
    // each time.
    const bool keep = stamped && fresh.names.size() + fresh.texts.size() < (size_t{1} << 31);
    if (!keep) {
        unkept_ = std::move(fresh);
        return use(unkept_);
    }
    // Room is made before the new library goes in, so it cannot be chosen for removal itself. Its
    // bytes are counted before the move empties it, and bytes() must give the same figure when it
    // is dropped; the packages made later are not part of it.
    makeRoom(fresh.bytes());
    bytes_ += fresh.bytes();
    return use(libraries_.emplace(path, std::move(fresh)).first->second);
}

}  // namespace oxl::browser
