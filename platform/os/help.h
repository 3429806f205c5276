#pragma once
// Help: a help file name "X.HLP" stands for the folder "X.help" beside it, holding index.html and
// <context number>.html; one in-program help window per process shows its pages.
#include <QPointer>
#include <QRect>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "oxl_os_export.h"

class QWidget;
class QTextBrowser;

namespace oxl::os {

class OXL_OS_EXPORT HelpService {
public:
    virtual ~HelpService() = default;
    virtual bool showTopic(QWidget* owner, const QString& helpFile, int32_t context) = 0;  // 0: the contents
    virtual bool showContents(QWidget* owner, const QString& helpFile) = 0;
    virtual void runMacro(QWidget* owner, const QString& helpFile, const QString& macro) = 0;
    virtual void quit(QWidget* owner, const QString& helpFile) = 0;
};

// The runtime's help call: 1 topic (data is the context), 2 quit, 3 contents, 0x101 keyword (contents),
// 0x102 macro (text); other commands do nothing. Returns whether something was shown.
OXL_OS_EXPORT bool CallWinHelp(HelpService& help, QWidget* owner, const QString& helpFile, int command,
                               int32_t data, const QString& text = {});

// The folder that stands for a help file ("" when there is none), and the page of a context in it
// ("" when neither the topic nor the contents exist).
OXL_OS_EXPORT QString helpFolderOf(const QString& helpFile);
OXL_OS_EXPORT QString helpPageOf(const QString& helpFolder, int32_t context);

// "PositionWindow(x, y, width, height, show, "name")": positions on a 0 ... 1023 grid scaled to the work
// area. nullopt for any other macro.
OXL_OS_EXPORT std::optional<QRect> parsePositionMacro(const QString& macro, const QRect& workArea);

// The help window of a real session: a QTextBrowser kept by the service.
class OXL_OS_EXPORT HtmlHelpService : public HelpService {
public:
    explicit HtmlHelpService(std::function<QRect()> workArea);
    ~HtmlHelpService() override;

    bool showTopic(QWidget* owner, const QString& helpFile, int32_t context) override;
    bool showContents(QWidget* owner, const QString& helpFile) override;
    void runMacro(QWidget* owner, const QString& helpFile, const QString& macro) override;
    void quit(QWidget* owner, const QString& helpFile) override;

    QTextBrowser* window() const;  // nullptr while no help has been shown
    QString shownFile() const;     // the help file the window shows ("" when closed)

private:
    bool show(QWidget* owner, const QString& helpFile, int32_t context);
    std::function<QRect()> workArea_;
    QPointer<QTextBrowser> browser_;
    QString shownFile_;
    std::optional<QRect> placement_;
};

}  // namespace oxl::os
