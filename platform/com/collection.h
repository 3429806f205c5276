#pragma once
// The module host's collection of live module objects: insertion order, keys matched without regard to
// case. Delivery runs over a copy, so a module released while a command is delivered (its "SHUTDOWN"
// arrives inside NotifyMe) stays alive until the loop ends and no other module misses the command.
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "platform/com/module.h"

namespace oxl::com {

class OXL_COM_EXPORT ModuleCollection {
public:
    struct Entry {
        QString key;
        std::shared_ptr<ModuleClass> module;
    };

    bool add(const QString& key, std::shared_ptr<ModuleClass> module);  // false: the key is there already
    bool remove(const QString& key);                                    // false: no such key
    std::shared_ptr<ModuleClass> find(const QString& key) const;
    std::shared_ptr<ModuleClass> findByClassName(const QString& className) const;
    bool contains(const QString& key) const { return find(key) != nullptr; }
    int count() const { return static_cast<int>(entries_.size()); }
    QStringList keys() const;
    void clear();

    std::vector<Entry> snapshot() const { return entries_; }
    // Calls fn for every module present when the call starts, holding each until the loop ends.
    void forEach(const std::function<void(const QString& key, ModuleClass& module)>& fn) const;
    // NotifyMe(Aname, sCommand) to every module.
    void notifyAll(const QString& Aname, const QString& sCommand) const;

private:
    std::vector<Entry> entries_;
};

}  // namespace oxl::com
