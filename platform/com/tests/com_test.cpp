#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "platform/com/collection.h"
#include "platform/com/module.h"
#include "platform/com/viewers.h"
#include "platform/testkit/fake_platform.h"

namespace oxl::com {
namespace {

// A module window reduced to the public methods and the NotifyClass event.
class TinyWindow : public QWidget, public ModuleMainWindow {
    Q_OBJECT
public:
    TinyWindow(QString key, QStringList& log) : key_(std::move(key)), log_(log) {}
    void AP_ExeCmd(const QString& sCommand) override {
        // "O2KSIM,UP" splits into the target "O2KSIM" and the command "UP". value() gives an empty
        // string for a missing field, so a command without a comma is handled too.
        const QStringList f = sCommand.split(QLatin1Char(','));
        if (f.value(0) != key_ && f.value(0) != QStringLiteral("All")) return;
        log_ << key_ + QStringLiteral(" got ") + f.value(1);
        // The shutdown runs inside the command, so its "SHUTDOWN" signal goes out before NotifyMe
        // has returned.
        if (f.value(1) == QStringLiteral("EX")) ShutDown();
    }
    void AP_Shell(const QString& sFileName, int iMode, const QString& Cmd) override {
        emit NotifyClass(sFileName, QStringLiteral("SHELL,%1,%2").arg(iMode).arg(Cmd));
    }
    void AP_SendCmd(const QString& Aname, const QString& sCommand) override {
        emit NotifyClass(Aname, sCommand);
    }
    // The window's own key goes out as the name; the addressee, such as "All", is part of the
    // command text.
    void AP_SendCmdAll(const QString& sCommand) override { emit NotifyClass(key_, sCommand); }
    void ShutDown() override {
        hide();
        // The connections are direct within one thread, so the handlers have finished when this
        // emit returns.
        emit NotifyClass(key_, QStringLiteral("SHUTDOWN"));
    }
    QWidget& window() override { return *this; }

signals:
    void NotifyClass(const QString& Aname, const QString& sCommand);

private:
    QString key_;
    QStringList& log_;
};

class TinyModule : public ModuleClass {
    Q_OBJECT
public:
    // key_ is declared before window_ and so is initialised first. The window must be given key_,
    // because the parameter key has already been moved from.
    TinyModule(QString key, QStringList& log)
        : key_(std::move(key)), log_(log), window_(new TinyWindow(key_, log)) {
        // One signal is connected to the other, so the window's events leave the module with their
        // arguments unchanged.
        connect(window_, &TinyWindow::NotifyClass, this, &ModuleClass::NotifyServer);
    }
    ~TinyModule() override {
        log_ << key_ + QStringLiteral(" ends");
        // The window has no parent, so the module deletes it. The QPointer turns null if the
        // window went earlier, and deleting null does nothing.
        delete window_.data();
    }
    // "O2KSIM" gives "clsOxlsim", the form that isClassOfKey expects for that key.
    QString className() const override { return QStringLiteral("clsOxl") + key_.mid(3).toLower(); }
    QString moduleKey() const override { return key_; }
    bool Load(int iMode) override {
        window_->show();
        if (iMode == 2) window_->showMaximized();
        return window_->isVisible();
    }
    void NotifyMe(const QString&, const QString& sCommand) override {
        // Returning before the log line is what lets a test see that an empty command did nothing.
        if (sCommand.isEmpty()) return;
        window_->AP_ExeCmd(sCommand);
        log_ << key_ + QStringLiteral(" returned");  // the object is still alive here
    }
    TinyWindow& window() { return *window_; }

private:
    QString key_;
    QStringList& log_;
    QPointer<TinyWindow> window_;
};

class Browser : public TinyModule {
    Q_OBJECT
public:
    using TinyModule::TinyModule;
    // Replaces the default that throws, and keeps the records for comparison.
    void SetDropData(const std::vector<BwrSearchResult>& data) override { received = data; }
    std::vector<BwrSearchResult> received;
};

TEST(ModuleFactoryTest, CreatesRegisteredClassesByKey) {
    QStringList log;
    auto& factory = ModuleFactory::instance();
    // The function holds log by reference while the factory lives as long as the process, so the
    // key must be unregistered before the test ends.
    factory.registerClass(QStringLiteral("O2KTEST"), [&](os::Platform&) {
        return makeModule<TinyModule>(QStringLiteral("O2KTEST"), log);
    });
    EXPECT_EQ(factory.create(QStringLiteral("O2KTEST")), nullptr);  // no platform in this process yet
    testkit::FakePlatform platform;
    // The lower-case key finds the class registered in upper case.
    auto m = factory.create(QStringLiteral("o2ktest"));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->moduleKey(), QStringLiteral("O2KTEST"));
    EXPECT_EQ(factory.create(QStringLiteral("O2KLSTGN")), nullptr);
    EXPECT_EQ(m->severPath(), QString());
    m->setSeverPath(QStringLiteral("/opt/oxlen2000"));
    EXPECT_EQ(m->severPath(), QStringLiteral("/opt/oxlen2000"));
    // A test may put its own class in the place of any key.
    factory.registerClass(QStringLiteral("O2KTEST"),
                          [&](os::Platform&) { return makeModule<Browser>(QStringLiteral("O2KTEST"), log); });
    // The temporary pointer lets go at the end of this statement; the object itself waits for the
    // deferred deletion below.
    EXPECT_NE(qobject_cast<Browser*>(factory.create(QStringLiteral("O2KTEST")).get()), nullptr);
    factory.unregisterClass(QStringLiteral("o2ktest"));
    EXPECT_FALSE(factory.isRegistered(QStringLiteral("O2KTEST")));
    // The module's destructor writes to log, so it is released and its deletion carried out before
    // the test returns.
    m.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(ModuleClassTest, EventsAndDefaults) {
    QStringList log;
    auto m = makeModule<TinyModule>(QStringLiteral("O2KSPCED"), log);
    QStringList events;
    QObject::connect(m.get(), &ModuleClass::NotifyServer,
                     [&](const QString& a, const QString& c) { events << a + QLatin1Char('|') + c; });
    EXPECT_TRUE(m->Load(2));
    EXPECT_TRUE(m->window().isMaximized());
    // The cast is needed because TinyModule's Load(int) hides the overload with two arguments.
    EXPECT_TRUE(static_cast<ModuleClass&>(*m).Load(0, QVariant(5)));  // falls back to Load(iMode)
    m->NotifyMe(QStringLiteral("O2KSPCED"), QString());               // empty command: nothing
    m->NotifyMe(QString(), QStringLiteral("O2KSIM,UP"));              // not its key: ignored by the window
    // The single line comes from the second call: the window ignored the foreign key, but NotifyMe
    // still ran to its end.
    EXPECT_EQ(log, QStringList{QStringLiteral("O2KSPCED returned")});
    m->window().AP_SendCmd(QStringLiteral("O2KDIAGR"), QStringLiteral("O2KDIAGR,UP"));
    m->window().AP_SendCmdAll(QStringLiteral("All,UP"));
    m->window().AP_Shell(QStringLiteral("O2KSIM"), 1, QStringLiteral("x"));
    EXPECT_EQ(events, (QStringList{QStringLiteral("O2KDIAGR|O2KDIAGR,UP"), QStringLiteral("O2KSPCED|All,UP"),
                                   QStringLiteral("O2KSIM|SHELL,1,x")}));
    // TinyModule leaves SetDropData alone, so the default of ModuleClass throws.
    EXPECT_THROW(m->SetDropData({}), NotSupported);
    EXPECT_TRUE(isClassOfKey(*m, QStringLiteral("O2KSPCED")));
    EXPECT_FALSE(isClassOfKey(*m, QStringLiteral("O2KSIM")));
    m.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // before log goes
}

TEST(ModuleCollectionTest, AModuleShuttingDownDuringDeliveryMissesNothing) {
    QStringList log;
    ModuleCollection collection;
    // QPointer does not keep an object alive and turns null when it is destroyed, so it shows the
    // moment of deletion.
    std::vector<QPointer<TinyModule>> objects;
    for (const char* key : {"O2KSPCED", "O2KSIM", "O2KTHERM"}) {
        auto m = makeModule<TinyModule>(QString::fromLatin1(key), log);
        objects.emplace_back(m.get());
        // The host's handler: "SHUTDOWN" releases the module that sent it, at once.
        QObject::connect(m.get(), &ModuleClass::NotifyServer,
                         [&collection](const QString& a, const QString& c) {
                             if (c == QStringLiteral("SHUTDOWN"))
                                 collection.remove(QStringLiteral("mw_") + a);
                         });
        ASSERT_TRUE(collection.add(QStringLiteral("mw_") + key, m));
    }
    // The key differs from a present one only in case, so add returns false. The refused module
    // "X" is merely queued for deletion, which keeps its "X ends" out of the log compared below.
    EXPECT_FALSE(
        collection.add(QStringLiteral("MW_O2KSIM"), makeModule<TinyModule>(QStringLiteral("X"), log)));
    // "CLSOXLSIM" matches the class name "clsOxlsim" without regard to case; objects[1] is the
    // second key of the loop.
    EXPECT_EQ(collection.findByClassName(QStringLiteral("CLSOXLSIM")).get(), objects[1].data());

    // For each module the window logs "got EX", the handler removes the entry, and NotifyMe then
    // logs "returned". The next module is still in the collection under its own key, so it passes
    // the check in notifyAll.
    collection.notifyAll(QString(), QStringLiteral("All,EX"));
    // Every module got the command, each was removed inside its own NotifyMe, and each object outlived
    // the call that removed it.
    EXPECT_EQ(log, (QStringList{QStringLiteral("O2KSPCED got EX"), QStringLiteral("O2KSPCED returned"),
                                QStringLiteral("O2KSIM got EX"), QStringLiteral("O2KSIM returned"),
                                QStringLiteral("O2KTHERM got EX"), QStringLiteral("O2KTHERM returned")}));
    EXPECT_EQ(collection.count(), 0);
    // The last references are gone by now, but deleteLater has not been carried out yet.
    for (const auto& o : objects) EXPECT_FALSE(o.isNull());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const auto& o : objects) EXPECT_TRUE(o.isNull());
    // The destructors append their lines only after the deferred deletion, including one for the
    // refused "X".
    EXPECT_TRUE(log.contains(QStringLiteral("O2KSIM ends")));
}

TEST(ModuleCollectionTest, DropDataReachesTheTargetByClass) {
    QStringList log;
    ModuleCollection collection;
    auto browser = makeModule<Browser>(QStringLiteral("O2KBRWSR"), log);
    collection.add(QStringLiteral("mw_O2KSPCED"), makeModule<TinyModule>(QStringLiteral("O2KSPCED"), log));
    collection.add(QStringLiteral("mw_O2KBRWSR"), browser);
    const std::vector<BwrSearchResult> drop{{2 | 4, QStringLiteral("R1"), QString()},
                                            {0, QStringLiteral("C1"), QStringLiteral("/lib/caps.LIB")}};
    std::vector<BwrSearchResult> uploaded;
    QObject::connect(browser.get(), &ModuleClass::LoadDropData,
                     [&](const std::vector<BwrSearchResult>& d) { uploaded = d; });
    // The signal is emitted from outside the class, and the direct connection fills uploaded
    // before the next line.
    emit browser->LoadDropData(drop);
    EXPECT_EQ(uploaded, drop);
    int delivered = 0, refused = 0;
    collection.forEach([&](const QString&, ModuleClass& m) {
        // The key gives "CLSOXLBRWSR", which only the browser matches. Without this test the other
        // module would throw NotSupported and be counted as refused.
        if (!isClassOfKey(m, QStringLiteral("O2KBRWSR"))) return;
        try {
            m.SetDropData(uploaded);
            ++delivered;
        } catch (const NotSupported&) {
            ++refused;
        }
    });
    EXPECT_EQ(delivered, 1);
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(browser->received, drop);
    // The local pointer still holds the browser after clear, so it has to be reset too before the
    // deletions are sent.
    collection.clear();
    browser.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
}  // namespace oxl::com

namespace oxl::com {
namespace {

// The host reaches a viewer's own calls from its ModuleClass field.
class FakeViewer : public WaveformViewerModule {
    Q_OBJECT
public:
    QString className() const override { return QStringLiteral("clsO2Kdiagr"); }
    QString moduleKey() const override { return QStringLiteral("O2KDIAGR"); }
    bool Load(int) override { return true; }
    void NotifyMe(const QString&, const QString&) override {}
    void SetAutoHelp(int32_t flag) override { autoHelp = flag; }
    void SetCurves(const std::vector<shr::WaveCurve>& c) override { curves = c; }
    void SetDiagramName(const QString&) override {}
    void SetAnalysisType(int32_t) override {}
    void SetDataKind(int32_t) override {}
    void ShowDiagram() override {}
    void StoreDiagram(int32_t) override {}
    void NoStoredDiagrams() override {}
    DiagramDescription GetDiagramDescription() override {
        return {static_cast<int32_t>(curves.size()), {}, 0, 0};
    }
    // at(0) throws std::out_of_range if no curve has been set.
    shr::WaveCurve GetCurve() override { return curves.at(0); }
    MetaFileRecord GetMetaFile() override { return {}; }
    int32_t autoHelp = 0;
    std::vector<shr::WaveCurve> curves;
};

TEST(ViewerModules, TheHostFindsTheViewerCallsByCast) {
    std::shared_ptr<ModuleClass> field = makeModule<FakeViewer>();
    // The cast goes by the meta-object and yields null when the class is not among the bases, as
    // for PageViewerModule below. The result owns nothing and is valid only while the object
    // lives.
    auto* viewer = qobject_cast<WaveformViewerModule*>(field.get());
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(qobject_cast<PageViewerModule*>(field.get()), nullptr);
    viewer->SetAutoHelp(1);
    shr::WaveCurve c;
    c.kind = shr::WaveCurve::Analog;
    c.samples = {1.f, 2.f};
    viewer->SetCurves({c});
    EXPECT_EQ(viewer->GetDiagramDescription().curveCount, 1);
    EXPECT_EQ(viewer->GetCurve(), c);
    int saves = 0;
    QObject::connect(viewer, &WaveformViewerModule::PassDBSaveMcrdata, [&](int32_t n) { saves += n; });
    emit viewer->PassDBSaveMcrdata(3);
    EXPECT_EQ(saves, 3);
    field.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
}  // namespace oxl::com

#include "com_test.moc"
