#pragma once
// Sets environment variables for one test and puts the old values back when it goes. Header only, so that
// the tests of the lowest layers can use it without the rest of the test kit.
#include <QByteArray>
#include <QtGlobal>
#include <utility>
#include <vector>

namespace oxl::testkit {

class EnvGuard {
public:
    EnvGuard() = default;
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

    void set(const char* name, const QByteArray& value) {
        save(name);
        qputenv(name, value);
    }
    void unset(const char* name) {
        save(name);
        qunsetenv(name);
    }
    ~EnvGuard() {
        for (const auto& [name, value] : saved_) {
            if (value.isNull())
                qunsetenv(name.constData());
            else
                qputenv(name.constData(), value);
        }
    }

private:
    // Only the value from before the first change is kept.
    void save(const char* name) {
        for (const auto& s : saved_)
            if (s.first == name) return;
        saved_.emplace_back(QByteArray(name), qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray());
    }
    std::vector<std::pair<QByteArray, QByteArray>> saved_;
};

}  // namespace oxl::testkit
