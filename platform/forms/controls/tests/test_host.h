/*
 * Gives control tests the least they need to build real forms without a running application.
 * TestHost answers the FormHost calls from public members that a test can fill, and passes
 * platform and ui requests on to a fake platform; the two empty forms plug into it with no
 * controls or handlers.
 */
#pragma once
// A deliverable stand-in for the control tests: a form host with a message table, and empty forms.
#include <map>

#include "platform/forms/form.h"
#include "platform/forms/registry.h"
#include "platform/testkit/testkit.h"

namespace oxl::forms::test {

class TestHost : public FormHost {
public:
    // Keeps only a reference, so the fake platform must outlive the host.
    explicit TestHost(testkit::FakePlatform& p) : platform_(p) {}
    FormRegistry& forms() override { return registry; }
    ui::Interaction& ui() override { return platform_.interaction(); }
    QString message(const QString& english, const QString& number) override {
        // The number is trimmed before the lookup, so " 12 " finds an entry stored as "12";
        // without an entry the English text comes back.
        auto it = messages.find(number.trimmed());
        return it == messages.end() ? english : it->second;
    }
    QFont uiFont() const override { return {}; }
    os::Platform& platform() override { return platform_; }
    std::map<QString, QString> messages;
    FormRegistry registry;

private:
    testkit::FakePlatform& platform_;
};

class EmptyMainForm : public MainForm {
public:
    explicit EmptyMainForm(TestHost& host, const QString& name = QStringLiteral("TESTMAIN"))
        : MainForm(host, name) {}

protected:
    void createControls() override {}
    void connectHandlers() override {}
};

class EmptyDialog : public DialogForm {
public:
    explicit EmptyDialog(TestHost& host, const QString& name = QStringLiteral("TESTDLG"))
        : DialogForm(host, name) {}

protected:
    void createControls() override {}
    void connectHandlers() override {}
};

}  // namespace oxl::forms::test
