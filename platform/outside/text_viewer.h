#pragma once
// Text viewer stand-in ("O2KSPCVR"): a read-only window with one tab per file, the path as the tab's
// title, a fixed-width font and a "Reload" button. Load(iMode, file) and "O2KSPCVR,NF,<path>" open a
// file; the path is everything after the second comma, so it may contain commas.
#include "platform/outside/outside_module.h"

class QTabWidget;
class QPlainTextEdit;

namespace oxl::outside {

class OXL_OUTSIDE_EXPORT TextViewerStandIn : public OutsideModule {
    Q_OBJECT
public:
    explicit TextViewerStandIn(QObject* parent = nullptr);
    ~TextViewerStandIn() override;

    void openFile(const QString& path);  // a tab for the path (the existing one when it is open already)
    void reload();                       // the current tab read again
    int tabCount() const;
    QString tabPath(int i) const;
    QString tabText(int i) const;
    int currentTab() const;

    // UTF-8 when the bytes are valid UTF-8, else Windows-1252.
    static QString decodeText(const QByteArray& bytes);

protected:
    void buildWindow(StandInWindow& window) override;
    void loaded(int iMode, const QVariant& extra) override;
    bool handleVerb(const QString& verb, const CommandFields& command) override;

private:
    void fill(int tab);
    QTabWidget* tabs_ = nullptr;
    QStringList paths_;
};

}  // namespace oxl::outside
