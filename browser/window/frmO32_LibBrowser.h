#pragma once
// frmO32_LibBrowser: the library browser's main window. Four tabs (part, symbol, package, padstack), each
// with its search-option grid and result list; a command panel with the search options and buttons; the
// status bar. A close request only hides the window until the main program closes the module ("EX").
#include <QCheckBox>
#include <QFrame>
#include <QPointF>
#include <QPushButton>
#include <QRgb>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "browser/data/browser_state.h"
#include "browser/data/library_info.h"
#include "browser/data/matching.h"
#include "browser/data/project_index.h"
#include "o2kbrwsr_export.h"
#include "platform/com/module.h"
#include "platform/forms/controls.h"
#include "platform/forms/controls/command_bar.h"
#include "platform/forms/controls/common_controls.h"
#include "platform/forms/controls/data_object.h"
#include "platform/forms/controls/grid.h"
#include "platform/forms/form.h"

namespace oxl::shared {
class LongOperation;
}
namespace oxl::outside {
class LibraryViewerObject;
}

namespace oxl::browser {

class O2KBRWSR_EXPORT frmO32_LibBrowser : public forms::MainForm, public com::ModuleMainWindow {
    Q_OBJECT
public:
    explicit frmO32_LibBrowser(BrowserState& state);
    ~frmO32_LibBrowser() override;
    BrowserState& state() { return s_; }

    // ---- the module's public methods
    void AP_ExeCmd(const QString& sCommand) override;
    void AP_Shell(const QString& sFileName, int iMode, const QString& Cmd = {}) override;
    void AP_SendCmd(const QString& Aname, const QString& sCommand) override;
    void AP_SendCmdAll(const QString& sCommand) override;
    void ShutDown() override;
    QWidget& window() override { return *this; }
    void FormUpdate();
    void OLESetDropData();
    void BuildUploadList(int Mode);
    // False when the start-up could not read what the browser needs (the window stays hidden).
    bool startupSucceeded() const { return startupOk_; }

    // ---- controls
    forms::CommandBar* atvBrowser = nullptr;
    forms::Ctl<forms::TabbedDialog> tabBrowser;
    forms::ControlArray<QWidget> picSearchOptions;
    forms::Ctl<forms::O2kGrid> ogrdPartSearchOptions, ogrdSymbolSearchOptions, ogrdPackageSearchOptions,
        ogrdPadstackSearchOptions;
    forms::Ctl<forms::ListView> ogrdPartSearchResults, ogrdSymbolSearchResults, ogrdPackageSearchResults,
        ogrdPadstackSearchResults;
    forms::Ctl<QFrame> picSearchCommands;
    forms::Ctl<QCheckBox> chkSearchCond, MatchCase, chkIntelli;
    forms::Ctl<QPushButton> cmdFindNow, cmdStop, cmdFindInList, cmdNewSearch, cmdEditNewPart;
    forms::Ctl<forms::StatusBar> staMessage;
    forms::ImageList* ilsBrowser = nullptr;

    forms::O2kGrid* optionGrid(int kind) const;
    forms::ListView* resultList(int kind) const;

    // ---- handlers
    void Form_Load() override;
    void Form_Resize() override;
    void Form_QueryUnload(int& Cancel, forms::UnloadMode mode) override;
    void Form_Unload(int& Cancel) override;
    void Form_KeyUp(int& KeyCode, int& Shift) override;
    void MatchCase_Click();
    void chkSearchCond_Click();
    void chkIntelli_Click();
    void tabBrowser_Click(int PreviousTab);
    void cmdFindNow_Click();
    void cmdFindInList_Click();
    void cmdStop_Click();
    void cmdNewSearch_Click();
    void cmdEditNewPart_Click();
    void PreparePopupTools(forms::Band* band);
    void SearchOptions_ButtonPress(int kind, int col, int row);
    void SearchResults_KeyUp(int kind, int& KeyCode, int& Shift);
    void SearchResults_KeyDown(int kind, int& KeyCode, int& Shift);

    // ---- result commands (the pop-up menus' tools and the result lists' keys)
    void RunBrowserTool(forms::Tool* tool);
    void RunBrowserTool(const QString& toolName);
    void SelectAll(forms::ListView* oList, int Mode);
    void SaveList(forms::ListView* oList, int Mode);
    void DeleteFromLib(forms::ListView* oList, int Mode);
    void DeleteFromList(forms::ListView* oList, int Mode);

    // ---- result lists' mouse: selection flags, pop-ups, sort and drag
    std::array<bool, 4> MultiSelected{}, AnySelected{};  // by kind; written only by a mouse-up
    void SearchResults_MouseUp(int kind, int Button, int Shift, float X, float Y);
    void SearchResults_MouseMove(int kind, int Button, int Shift, float X, float Y);
    void SearchResults_ColumnClick(int kind, int column);
    void SearchResults_OLESetData(int kind, forms::DataObject& Data, int DataFormat);
    void SearchResults_OLECompleteDrag(int kind, int& Effect);
    void BuildSymbolGroups(const QString& symbols);
    void SearchOptions_MouseMove(int kind, int row, int col);

    // ---- alias search (kind of the list holding the selection; named: only the Library row's library)
    void RunAliasTool(int iKind, bool bNamedLibrary);
    void FindPartAliases(int iKind, bool bNamedLibrary);

    // ---- simulation references: the picker's filters
    SimulationFilters SimFilters;

    // ---- viewers (kind 0 symbol, 1 package, 2 padstack)
    void LoadViewerObject(int32_t& failed, int kind, const QString& name, int32_t& id, QString& label);
    void ViewObject(int kind, const QString& name);
    void ViewFromRow(int listKind, int viewKind, bool packageOfPart);
    // A viewer's notice: "SHUTDOWN" releases it, other commands go on to the module they name.
    void HandleViewerNotice(const QString& Aname, const QString& sCommand);
    void ReleaseViewer(const QString& Aname);
    void RefreshViewers();
    // Lets go of the viewer objects; a close request of the window does so.
    void ReleaseViewers();
    // Makes the viewer objects; tests put their own here.
    std::function<std::shared_ptr<outside::LibraryViewerObject>(int kind)> viewerFactory;
    std::shared_ptr<outside::LibraryViewerObject> viewer(int kind) const {
        return viewers_[static_cast<size_t>(kind)];
    }

    // ---- menu bar
    bool RunMenuTool(const QString& name);  // false: not a menu bar tool
    void SaveDirs();
    void ChangeLibraryPath();
    // The search sequence dialog; forced: Cancel disabled (the library settings changed elsewhere).
    void RunSearchSequenceDialog(bool forced);
    // A set kernel string "SSQ" shows the forced search sequence once and is cleared.
    void RunForcedSearchSequence();
    // Hands the simulation references to the picker and resets its filters.
    void InitSimulationPicker();
    void RefreshResultColumns();
    void Form_KeyDown(int& KeyCode, int& Shift) override;

    // ---- set-up, grids and history
    void SetupBrowserWindow();
    void SetupPartSearchGrid();
    void SetupSymbolSearchGrid();
    void SetupPackageSearchGrid();
    void SetupPadstackSearchGrid();
    void FillLibraryChoosers();
    void PersistComboHistory(bool load);
    void AddSearchHistory(int kind);
    void ShowResultList(int kind);

    // ---- search
    void ScanPartLibraries(int32_t& lStatus);
    void ScanSymbolLibraries(int32_t& lStatus);
    void ScanPackageLibraries(int32_t& lStatus);
    void ScanPadstackLibraries(int32_t& lStatus);
    void ScanProjectParts();
    void ScanProjectSymbols(int32_t& lSymbolKind);
    void FillResultList(int iKind);
    void BoldResultRows();
    void ShowBrowserMessage(const QString& sText);

    // ---- window state
    int32_t InitialWidth = 0, InitialHeight = 0;
    std::array<uint32_t, 9> ResultColours{};  // 0x00BBGGRR
    std::array<int, 4> ColourIndex{};         // PartColourIndex ... PadstackColourIndex
    std::array<int, 4> ResultMark{};          // PartResultMark ... PadstackResultMark
    std::array<Criteria, 4> KindCriteria;     // PartCriteria ... PadstackCriteria
    QStringList PartPreviousNames{QString()};
    int32_t SearchAllConditions = 1;
    bool CaseSensitive = false, NumericSearch = false;
    bool StopRequested = false, FindInListMode = false;
    bool SkipAutoComplete = false;
    std::array<int32_t, 4> LibraryClipFormats{};
    // The project library and its use, gathered once per search.
    ProjectIndex projectIndex;
    LibraryInfoCache libraryInfo;  // what the searches read of each disk library

signals:
    void NotifyClass(const QString& Aname, const QString& sCommand);
    void UploadDropData();

private:
    void createControls() override;
    void connectHandlers() override;
    void buildCommandBar();
    void buildMenuBar();
    void buildImages();
    QRgb rowColour(int kind) const;
    void enableTool(const char* name, bool on);
    // The selection flags and the status line's count of a kind's selected rows.
    void ShowSelectedCount(int kind);
    void setupGrid(int kind);
    template <class Result, class Build, class Match>
    void scanLibraries(int kind, std::vector<Result>& results, Build build, Match match);
    void raiseAfterResults(int kind);
    bool searching() const;
    void finishPendingExit();

    BrowserState& s_;
    bool startupOk_ = false;
    bool exitPending_ = false;
    int resizeDepth_ = 0;
    shared::LongOperation* operation_ = nullptr;
    std::array<std::shared_ptr<outside::LibraryViewerObject>, 3> viewers_;
    std::array<QPointF, 4> dragOrigin_{QPointF(-1, -1), QPointF(-1, -1), QPointF(-1, -1), QPointF(-1, -1)};
};

}  // namespace oxl::browser
