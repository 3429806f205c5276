#pragma once
// What every dialog of the suite owes its user, checked on any shown dialog: each caption, label, note and
// description shows its whole text inside the window, and a control entered and left without a change
// keeps what it holds (the caller compares the records before and after).
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;
class QPushButton;

namespace oxl::main::testing {

// Every text of the shown window a person cannot read whole, one line each ("name: text (why)"). Pages
// a window hides (tab pages not picked) are not looked at.
QStringList cutTexts(QWidget& window);

// Every editable control of the window entered and left as a person does without typing: the focus goes
// round the whole Tab chain once from the first control clicked, a box only a click focuses (a tool bar's)
// is clicked, and every edit, number and combo cell of every grid is clicked and left with Tab. Returns what
// was entered, for the trace.
QStringList enterAndLeaveEveryControl(QWidget& window);

// The window's Accept (or OK) button: by its control name F_Accept / cmdCmd, else by its caption.
QPushButton* acceptButton(QWidget& window);

// Bytes of every file below the folder (relative path -> bytes), to compare records and settings.
QMap<QString, QByteArray> filesBelow(const QString& folder);
// The names of the files that differ between two such maps (added, removed or changed), with the first
// changed line of each text file.
QStringList changedFiles(const QMap<QString, QByteArray>& before, const QMap<QString, QByteArray>& after);

// The open database as the kernel saves it (a file in dumpFolder) and every file below the home folder.
QMap<QString, QByteArray> recordsNow(const QString& home, const QString& dumpFolder);

// Each page of the window in turn: the page first shown, then each further tab of each tab control picked by
// a click; the options dialog and the simulator's analysis window: each page of its tree clicked.
void eachPage(QWidget& window, const std::function<void(const QString& page)>& visit);

// cutTexts of every page, each line led by its page.
QStringList cutTextsOfEveryPage(QWidget& window);
// enterAndLeaveEveryControl on every page, what was entered of each page on a line.
QStringList enterAndLeaveOnEveryPage(QWidget& window);
// Clicks the window's Accept (or OK); false when it has none.
bool acceptWindow(QWidget& window);
// Closes the window keeping nothing: its Cancel, else its close box.
void cancelWindow(QWidget& window);

}  // namespace oxl::main::testing
