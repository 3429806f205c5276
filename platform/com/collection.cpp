/*
 * Entries sit in a vector that lookups scan from the front. add refuses a key that find can
 * already reach, so a key has at most one entry, while several modules may share a class name.
 * notifyAll goes through forEach and looks every module up again before calling it.
 */
#include "platform/com/collection.h"

namespace oxl::com {

namespace {
bool sameKey(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}
}  // namespace

bool ModuleCollection::add(const QString& key, std::shared_ptr<ModuleClass> module) {
    // A null module is refused because contains reads a null result of find as "no such key".
    if (!module || contains(key)) return false;
    entries_.push_back({key, std::move(module)});
    return true;
}

bool ModuleCollection::remove(const QString& key) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
        if (sameKey(it->key, key)) {
            // Moved out first: releasing the module may run code that looks at the collection.
            std::shared_ptr<ModuleClass> released = std::move(it->module);
            // erase invalidates the iterator, so the loop must end here.
            entries_.erase(it);
            return true;
        }
    return false;
}

std::shared_ptr<ModuleClass> ModuleCollection::find(const QString& key) const {
    for (const auto& e : entries_)
        if (sameKey(e.key, key)) return e.module;
    return nullptr;
}

std::shared_ptr<ModuleClass> ModuleCollection::findByClassName(const QString& className) const {
    for (const auto& e : entries_)
        if (e.module && sameKey(e.module->className(), className)) return e.module;
    return nullptr;
}

QStringList ModuleCollection::keys() const {
    QStringList out;
    for (const auto& e : entries_) out << e.key;
    return out;
}

void ModuleCollection::clear() {
    // The swap leaves entries_ empty before the modules are released at the end of the scope.
    std::vector<Entry> released;
    released.swap(entries_);
}

void ModuleCollection::forEach(const std::function<void(const QString&, ModuleClass&)>& fn) const {
    const std::vector<Entry> copy = entries_;
    for (const auto& e : copy)
        if (e.module) fn(e.key, *e.module);
}

void ModuleCollection::notifyAll(const QString& Aname, const QString& sCommand) const {
    // A module removed while an earlier one handled the command (its "SHUTDOWN" came back inside NotifyMe)
    // gets nothing more.
    forEach([&](const QString& key, ModuleClass& m) {
        // Comparing the address also skips a different module added under the same key meanwhile.
        if (find(key).get() == &m) m.NotifyMe(Aname, sCommand);
    });
}

}  // namespace oxl::com
