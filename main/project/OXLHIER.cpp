/*
 * Runs the dialog that lists, previews, creates and deletes the circuits of a project. Choices in
 * the two lists change the kernel's current circuit and page at once, and the previews are drawn
 * from that state. Status bits on the circuits carry the pending work: Form_Load marks all as
 * listed, creation adds a created-here mark, and deletion either removes a circuit or marks it for
 * Accept. Accept deletes what was marked, Cancel deletes what was created here, and both clear the
 * marks afterwards. Since the current circuit is shared state, helpers that switch it remember it
 * and select it again.
 */
#include "main/project/OXLHIER.h"

#include <QApplication>
#include <QTimer>
#include <cmath>

#include "main/project/pictures.h"
#include "main/project/project_helpers.h"
#include "main/project/project_model.h"
#include "main/settings/project_settings.h"
#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/forms/registry.h"
#include "platform/os/help.h"
#include "platform/os/platform.h"
#include "platform/ui/interaction.h"
#include "shared/helpers/files.h"
#include "shared/module_context.h"
#include "shared/services/letters.h"

namespace oxl::main {

namespace {

// The one circuit that cannot be deleted here, which makes it the circuit to return to after a
// deletion.
constexpr char kMainHier[] = "MAINHIER";

// The RGB colour of a colour category (kernel tables 1 and 0).
QRgb categoryColour(int category) {
    const uint8_t* categories = E_SysTable(1);
    const uint8_t* colours = E_SysTable(0);
    if (!categories || !colours) return 0;
    // The low five bits of the category byte pick one of 32 colours of four bytes each: a byte of
    // 37 gives index 5 and offset 20. The fourth byte is not used.
    const int index = categories[category] & 31;
    const uint8_t* c = colours + 4 * index;
    return qRgb(c[0], c[1], c[2]);
}

// A circuit name the circuit map and the command protocol can carry, in letters the design's names keep.
bool usableCircuitName(const QString& name) {
    // The letters are tested in upper case because that is the form in which the name is stored.
    // An empty name passes, so the caller has to rule it out first.
    return !name.contains(u',') && !name.contains(u'"') && !name.contains(u'\'') &&
           compat::charactersWithoutByte(name.trimmed().toUpper()).isEmpty();
}

}  // namespace

OXLHIER::OXLHIER(shared::ModuleContext& ctx, ProjectModel& project)
    : DialogForm(ctx, QStringLiteral("OXLHIER")), ctx_(ctx), project_(project) {}

// Form_Unload releases the same contexts. Setting each to 0 after release lets both run in either
// order without a double delete.
OXLHIER::~OXLHIER() {
    for (int32_t& dc : previewDC_)
        if (dc) G_DeleteDC(dc), dc = 0;
}

void OXLHIER::createControls() {
    setBorderStyle(2);
    setCaption(QStringLiteral("Oxlen 2000 - Circuits in Project"));
    setTag(QStringLiteral("10150"));
    // Ctrl+F1 is the form's whichever control has the focus: the form sees the keys first.
    KeyPreview = true;
    resize(forms::twipsToPixels(9600), forms::twipsToPixels(6600));
    F_MenuPan = forms::makeControl<QFrame>(*this, nullptr, "F_MenuPan", {0, 0, 9600, 1500});
    F_Accept = forms::makeControl<QPushButton>(*this, F_MenuPan, "F_Accept", {120, 120, 1095, 345},
                                               QStringLiteral("Accept"), "99177");
    F_Cancel = forms::makeControl<QPushButton>(*this, F_MenuPan, "F_Cancel", {120, 540, 1095, 345},
                                               QStringLiteral("Cancel"), "99388");
    F_Delete = forms::makeControl<QPushButton>(*this, F_MenuPan, "F_Delete", {120, 960, 1095, 345},
                                               QStringLiteral("Delete"), "99521");
    Frame3D3 = forms::makeControl<QGroupBox>(*this, F_MenuPan, "Frame3D3", {1320, 60, 2775, 1335},
                                             QStringLiteral("Create New Circuit: "), "10110");
    txtCreateHier = forms::makeControl<QLineEdit>(*this, Frame3D3, "txtCreateHier", {120, 300, 2535, 315});
    txtCreateHier->setMaxLength(15);
    cmdAddHier = forms::makeControl<QPushButton>(*this, Frame3D3, "cmdAddHier", {120, 780, 1095, 345},
                                                 QStringLiteral("Add"), "99179");
    Frame3D1 = forms::makeControl<QGroupBox>(*this, F_MenuPan, "Frame3D1", {4200, 60, 2600, 1335},
                                             QStringLiteral("Circuits: "), "10185");
    Frame3D2 = forms::makeControl<QGroupBox>(*this, F_MenuPan, "Frame3D2", {6900, 60, 2600, 1335},
                                             QStringLiteral("Pages: "), "991013");
    // The two lists and the two previews share their indexes: 0 is the circuit side and its
    // schematic, 1 the page list and the layout.
    for (int i = 0; i < 2; ++i) {
        auto box = forms::makeControl<QComboBox>(*this, i == 0 ? Frame3D1.data() : Frame3D2.data(),
                                                 "F_BrowseList", {120, 300, 2360, 315});
        box->setEditable(true);
        // Typed text must not become a list entry, since the entries mirror the kernel's maps.
        box->setInsertPolicy(QComboBox::NoInsert);
        F_BrowseList.add(i, box);
        auto pic = forms::makeControl<forms::PictureBox>(*this, nullptr, "ViewPicture",
                                                         {i * 4800.0, 1500, 4800, 4600});
        ViewPicture.add(i, pic);
    }
    staMessage = forms::makeControl<QLabel>(*this, nullptr, "staMessage", {0, 6150, 9600, 300});
    // In a dialog, Enter in an edit field can press an auto-default button. Accept and Cancel give
    // up that role, so that confirming a name does not close the form.
    F_Accept->setAutoDefault(false);
    F_Cancel->setAutoDefault(false);
    setCancelButton(F_Cancel);
}

// The typed flags rest on textEdited, which Qt emits for user input and not for setText or
// setEditText. Text put in by the program therefore never counts as an entry to check.
void OXLHIER::connectHandlers() {
    connect(F_Accept, &QPushButton::clicked, this, [this] { F_Accept_Click(); });
    connect(F_Cancel, &QPushButton::clicked, this, [this] { F_Cancel_Click(); });
    connect(F_Delete, &QPushButton::clicked, this, [this] { F_Delete_Click(); });
    connect(cmdAddHier, &QPushButton::clicked, this, [this] { cmdAddHier_Click(); });
    // Enter in the name box, and leaving it after typing, check the name without creating anything.
    connect(txtCreateHier, &QLineEdit::textEdited, this, [this] { nameTyped_ = true; });
    connect(txtCreateHier, &QLineEdit::returnPressed, this, [this] {
        // Qt emits editingFinished after returnPressed as well as on loss of focus. Clearing the
        // flag first keeps the second signal from checking the same name again.
        nameTyped_ = false;
        CheckNewCircuitName();
    });
    connect(txtCreateHier, &QLineEdit::editingFinished, this, [this] { txtCreateHier_LostFocus(); });
    // The members of these control arrays are connected one by one as they are reported, and the
    // index is captured by value so that each handler knows its side.
    F_BrowseList.onMemberCreated([this](int index, QComboBox* box) {
        connect(box, &QComboBox::activated, this, [this, index](int) { F_BrowseList_Click(index); });
        if (QLineEdit* edit = box->lineEdit()) {
            connect(edit, &QLineEdit::textEdited, this, [this, index] { listTyped_[size_t(index)] = true; });
            connect(edit, &QLineEdit::returnPressed, this, [this, index] { F_BrowseList_Click(index); });
            connect(edit, &QLineEdit::editingFinished, this,
                    [this, index] { F_BrowseList_LostFocus(index); });
        }
    });
    ViewPicture.onMemberCreated([this](int index, forms::PictureBox* pic) {
        connect(pic, &forms::PictureBox::Paint, this, [this, index] { ViewPicture_Paint(index); });
    });
}

void OXLHIER::ShowStatus(const QString& text) {
    staMessage->setText(text);
}

QString OXLHIER::statusText() const {
    // Before the controls exist there is no label, and the text is empty.
    return staMessage ? staMessage->text() : QString();
}

// Prepares the state that the other handlers rely on: the drawing contexts, the circuit to return
// to on Cancel, and the marks on the circuits. The marks must be set before the circuit list is
// filled, because the list shows only circuits marked as listed.
void OXLHIER::Form_Load() {
    for (int i = 0; i < 2; ++i) {
        previewDC_[size_t(i)] = G_GetDC(ViewPicture[i]->hDC());
        redraw_[size_t(i)] = true;
    }
    shared::LocaliseFormFonts(ctx_, *this);
    designWidth_ = width();
    designHeight_ = height();
    setMinimumDesignSize();
    // Screen twips, as the centred forms are placed: at the left edge, just below the top.
    moveForm(0, 315);
    ProjectState& s = project_.state();
    circuitAtOpen_ = s.CurHierId;
    // No circuit was created by this opening yet: a "created here" mark left from elsewhere (an older
    // release's close box, a saved file) must not make Cancel delete a circuit the user kept.
    OM_MaskAll(DB_HierarchyMap(), hiermask::Listed,
               hiermask::Listed | hiermask::DeleteAtAccept | hiermask::CreatedHere);
    FillBrowseList(0);
    // Filling leaves the box with no selection, so the current name is put in as edit text each
    // time.
    F_BrowseList[0]->setEditText(s.CurHierName);
    FillBrowseList(1);
    F_BrowseList[1]->setEditText(s.CurPageName);
    ViewPicture[0]->setBackColor(categoryColour(31));
    ViewPicture[1]->setBackColor(categoryColour(63));
    ShowStatus(QString());
}

// Rebuilds one list from its kernel map. Circuits appear with their id in front, such as "3.AMP",
// and pages by name alone. No entry is selected afterwards; the caller sets the text to show.
void OXLHIER::FillBrowseList(int index) {
    QComboBox* list = F_BrowseList[index];
    // Clearing and adding entries changes the current index, and those signals must not reach
    // anything that reacts to a user's choice.
    const QSignalBlocker quiet(list);
    list->clear();
    const int32_t map = index == 0 ? DB_HierarchyMap() : DB_PageMap();
    // Circuits must carry the listed mark, which hides those waiting to be deleted. A mask of 0
    // puts no condition on pages.
    const int32_t sel = index == 0 ? hiermask::Listed : 0;
    int32_t pos = OM_GetFirst(map);
    for (;;) {
        const int32_t id = OM_SearchMask(map, pos, sel, sel);
        if (id == 0) break;
        if (index == 0 && id < 1) continue;  // the simulator's flat circuit is not listed
        const char* name = O_GetName(OM_Object(map, id));
        if (!name) continue;
        // A choice is later resolved by name, so an entry that the name search cannot find would
        // be of no use in the list.
        if (OM_FindNameMask(map, name, sel, sel) <= 0) continue;
        list->addItem(index == 0 ? QString::number(id) + u'.' + KernelText(name) : KernelText(name));
    }
    // Qt makes the first entry current when an empty box is filled; this undoes it.
    list->setCurrentIndex(-1);
}

// Accepts a single usable word that no circuit has yet, and leaves it in the box in upper case. An
// empty box returns false without a message; other refusals beep and explain. It creates nothing,
// so it can also run when the field is merely left.
bool OXLHIER::CheckNewCircuitName() {
    const QString text = txtCreateHier->text();
    const QString name = shared::FirstWord(text);
    if (name.isEmpty()) return false;
    // Comparing the whole text with its first word refuses input of several words: for "AMP ONE"
    // the first word is not the whole text.
    if (text.trimmed().toUpper() == name.trimmed().toUpper() && usableCircuitName(name)) {
        const QString upper = name.trimmed().toUpper();
        txtCreateHier->setText(upper);
        // The circuit is created under the upper-cased name; another circuit differing only in case
        // would make two circuits that every name lookup of the suite confuses.
        bool exists = false;
        const int32_t map = DB_HierarchyMap();
        int32_t pos = OM_GetFirst(map);
        for (;;) {
            // The search sets no condition on marks, so a circuit already marked for deletion at
            // Accept still holds its name. It has to, because Cancel would bring it back.
            const int32_t id = OM_SearchMask(map, pos, 0, 0);
            if (id == 0) break;
            if (ObjectName(OM_Object(map, id)).trimmed().toUpper() == upper) exists = true;
        }
        if (exists) {
            ctx_.ui().beep();
            ctx_.ui().msgBox(shared::Msg(ctx_, "Circuit: ", "10186") + upper +
                                 shared::Msg(ctx_, " already exists", "2562"),
                             ui::mb::OKOnly, ctx_.libraryName());
            return false;
        }
        ShowStatus(QString());
        return true;
    }
    ctx_.ui().beep();
    // Letters the design's 8-bit names cannot keep are named: the user learns what to type instead.
    QString why = shared::LettersNotKept(name.trimmed().toUpper(), QStringLiteral("A circuit name"));
    if (!why.isEmpty()) why.prepend(QStringLiteral("\r\n"));
    ctx_.ui().msgBox(text + shared::Msg(ctx_, " not a valid circuit name", "10305") + why, ui::mb::OKOnly,
                     ctx_.libraryName());
    return false;
}

void OXLHIER::cmdAddHier_Click() {
    // The box is read again after the check, because the check has replaced its text with the
    // upper-case form.
    if (CheckNewCircuitName() && !txtCreateHier->text().isEmpty()) CreateCircuit(txtCreateHier->text());
}

// Creates the circuit with a first page, or leaves none behind. The new circuit is made current
// for a while, since pages are created in the current circuit, and the one remembered at the start
// is selected again at the end on both paths.
bool OXLHIER::CreateCircuit(const QString& name) {
    nameTyped_ = false;
    const int32_t remembered = DB_CurHier();
    const int32_t id = DB_CreateHierarchy(0, Ansi(name).constData());
    bool ok = false;
    if (id != 0) {
        const int32_t circuit = OM_Object(DB_HierarchyMap(), id);
        O_Mask(circuit, 0, 2);
        // The listed mark lets FillBrowseList show the circuit; the created-here mark lets Cancel
        // remove it and lets Delete remove it at once.
        O_Mask(circuit, hiermask::Listed | hiermask::CreatedHere, hiermask::Listed | hiermask::CreatedHere);
        // The circuit shares what the project keeps once (sizes, grids, layers): it takes nothing of its own.
        if (DB_SetCurHier(id) != 0) {
            const int32_t page = DB_CreatePage(1, "MAINPAGE");
            ok = page != 0 && DB_SetCurPage(page) != 0;
        }
        if (!ok) {
            // The former circuit is selected before the failed one is deleted, so the kernel's
            // current circuit is never the one being removed.
            DB_SetCurHier(remembered);
            OM_Delete(DB_HierarchyMap(), id);
        }
    }
    if (ok) {
        designChanged_ = true;
        // Both lists are filled while the new circuit is still current, so the names and pages
        // shown are its own.
        FillBrowseList(0);
        F_BrowseList[0]->setEditText(project_.state().CurHierName);
        FillBrowseList(1);
        F_BrowseList[1]->setEditText(project_.state().CurPageName);
        ShowStatus(shared::Msg(ctx_, "Circuit: ", "10186") + name +
                   shared::Msg(ctx_, " created O.K", "10111"));
    } else {
        ctx_.ui().msgBox(shared::Msg(ctx_, "Can't Create Circuit: ", "1096") + name,
                         ui::mb::Exclamation | ui::mb::SystemModal, ctx_.libraryName());
        ShowStatus(QString());
    }
    txtCreateHier->clear();
    DB_SetCurHier(remembered);
    return ok;
}

void OXLHIER::txtCreateHier_LostFocus() {
    if (!nameTyped_) return;
    // Cleared before the check, because a message box takes the focus and could otherwise lead
    // back here for the same text.
    nameTyped_ = false;
    // Add checks the name itself: checking on the way to it would say the same thing twice.
    if (QApplication::focusWidget() == cmdAddHier.data()) return;
    CheckNewCircuitName();
}

void OXLHIER::F_BrowseList_LostFocus(int Index) {
    // Leaving the box without typing does nothing; typed text is treated like a choice from the
    // list.
    if (listTyped_[size_t(Index)]) F_BrowseList_Click(Index);
}

// Makes the chosen or typed page or circuit current. If the kernel does not take it, the box goes
// back to the name that is still current. Emptied text is ignored and changes nothing.
void OXLHIER::F_BrowseList_Click(int Index) {
    listTyped_[size_t(Index)] = false;
    QComboBox* list = F_BrowseList[Index];
    const QString text = list->currentText();
    if (text.isEmpty()) return;
    ProjectState& s = project_.state();
    if (Index == 1) {
        if (DB_SetCurPage(OM_FindNameMask(DB_PageMap(), Ansi(text).constData(), 0, 0)) != 0) {
            project_.SetProjectCaption();
            // Another page changes the schematic only. The layout belongs to the whole circuit, so
            // the second preview is left alone.
            InvalidatePreview(0);
        } else {
            list->setEditText(s.CurPageName);
            ctx_.ui().beep();
        }
        return;
    }
    // The id in front of the first dot is dropped: "3.AMP" gives "AMP", and a name typed without a
    // dot is used whole. Because the first dot is taken, an entry such as "3.A.B" keeps its full
    // name "A.B".
    const int dot = text.indexOf(u'.');
    const QString name = dot >= 0 ? text.mid(dot + 1) : text;
    if (DB_SetCurHier(OM_FindNameMask(DB_HierarchyMap(), Ansi(name).constData(), hiermask::Listed,
                                      hiermask::Listed)) != 0) {
        project_.SetProjectCaption();
        // The page map follows the current circuit, so the page list has to be rebuilt after the
        // switch.
        FillBrowseList(1);
        F_BrowseList[1]->setEditText(s.CurPageName);
        InvalidatePreview(0);
        InvalidatePreview(1);
    } else {
        ctx_.ui().beep();
        list->setEditText(s.CurHierName);
    }
}

// Deletes the current circuit in one of two ways. One created in this dialog goes at once, as
// Cancel has nothing to bring back. One that existed before is only marked and hidden, so that
// Cancel can still keep it.
void OXLHIER::F_Delete_Click() {
    ProjectState& s = project_.state();
    if (s.CurHierName == QLatin1String(kMainHier)) {
        ctx_.ui().beep();
        ShowStatus(shared::Msg(ctx_, "Can't Delete MAINHIER", "1098"));
        return;
    }
    if (ctx_.ui().msgBox(shared::Msg(ctx_, "Delete Circuit: ", "10127") + s.CurHierName,
                         ui::mb::YesNo | ui::mb::Question | ui::mb::SystemModal,
                         s.MsgBoxTitle) != ui::Answer::Yes)
        return;
    const int32_t circuit = OM_Object(DB_HierarchyMap(), DB_CurHier());
    designChanged_ = true;
    if (O_GetStatus(circuit) & hiermask::CreatedHere) {
        // A mark of its own is used for this deletion, so circuits waiting for Accept or Cancel
        // are not caught by it.
        O_Mask(circuit, hiermask::DeleteNow, hiermask::DeleteNow);
        DeleteMarkedCircuits(hiermask::DeleteNow);
        ShowStatus(shared::Msg(ctx_, "Circuit: ", "10186") + s.CurHierName +
                   shared::Msg(ctx_, "deleted", "10291"));
    } else {
        // The mask covers both bits while the value holds one: the deletion mark is set and the
        // listed mark is cleared in a single call.
        O_Mask(circuit, hiermask::DeleteAtAccept, hiermask::Listed | hiermask::DeleteAtAccept);
    }
    // The current circuit is now gone or hidden, so another has to be selected before the lists
    // and previews read from it.
    if (DB_SetCurHier(OM_FindNameMask(DB_HierarchyMap(), kMainHier, hiermask::Listed, hiermask::Listed)) == 0)
        return;
    project_.SetProjectCaption();
    FillBrowseList(0);
    F_BrowseList[0]->setEditText(s.CurHierName);
    FillBrowseList(1);
    F_BrowseList[1]->setEditText(s.CurPageName);
    InvalidatePreview(0);
    InvalidatePreview(1);
}

// Removes all circuits that carry the given mark, together with what belongs to them outside their
// own maps: pictures, symbols under negative ids and a heap file. Each must be made current first,
// since the map calls further down answer for the current circuit.
void OXLHIER::DeleteMarkedCircuits(int32_t mask) {
    const int32_t remembered = DB_CurHier();
    int32_t pos = OM_GetFirst(DB_HierarchyMap());
    for (;;) {
        const int32_t h = OM_SearchMask(DB_HierarchyMap(), pos, mask, mask);
        if (h == 0) break;
        // pos has already moved on, so skipping an entry here does not find it again at once.
        if (h < 1 || DB_SetCurHier(h) == 0) continue;
        DeleteCircuitPictures(h);
        // The circuit's own symbols have ids computed from its number. For circuit 3 these are
        // -103 to -803 in steps of 100, then -1201 to -1299 for pages 1 to 99, and finally -12003
        // and -13003.
        for (int k = 1; k <= 8; ++k) OM_Delete(DB_SymbMap(), -(k * 100 + h));
        for (int p = 1; p <= 99; ++p) OM_Delete(DB_SymbMap(), -((h + 9) * 100 + p));
        OM_Delete(DB_SymbMap(), -(h + 12000));
        OM_Delete(DB_SymbMap(), -(h + 13000));
        // The same formula is applied to the ids really present in the page map, which also covers
        // pages numbered above 99. This has to happen before the map is emptied below.
        int32_t ppos = OM_GetFirst(DB_PageMap());
        for (;;) {
            const int32_t p = OM_SearchMask(DB_PageMap(), ppos, 0, 0);
            if (p == 0) break;
            OM_Delete(DB_SymbMap(), -((h + 9) * 100 + p));
        }
        for (int32_t map : {DB_PageMap(), DB_NetMap(), DB_BusMap(), DB_SchCompMap(), DB_BranchMap(),
                            DB_JunctMap(), DB_LayCompMap(), DB_TraceMap(), DB_BendPointMap(), DB_ViaMap()})
            OM_DeleteAll(map);
        // The heap file is named after the circuit: circuit 3 has "@NDHEAP3".
        const QByteArray heap = "@NDHEAP" + QByteArray::number(h);
        if (const int32_t f = OM_FindName(DB_FileMap(), heap.constData()); f != 0) OM_Delete(DB_FileMap(), f);
        // Removing an element closes the gap behind it: delete from the end, so every text goes.
        const int32_t texts = DB_LayoutTextArray();
        for (int32_t i = OA_GetCount(texts); i >= 1; --i) OA_Delete(texts, i);
        OM_Delete(DB_HierarchyMap(), h);
        // The map has just lost an entry, so the search starts again from the beginning rather
        // than from a position in the former map.
        pos = OM_GetFirst(DB_HierarchyMap());
    }
    // No circuit made next takes the deleted ones' room: it goes rather than stay until the design closes.
    K_ReleaseSpareRoom();
    // The caller must select another circuit itself if the remembered one was among those deleted,
    // as F_Delete_Click does.
    DB_SetCurHier(remembered);
}

void OXLHIER::F_Accept_Click() {
    // Set first, so that Form_QueryUnload does not treat the closing form as cancelled.
    closed_ = true;
    // The deletion has to come before the marks are cleared, since the marks are what it searches
    // for.
    DeleteMarkedCircuits(hiermask::DeleteAtAccept);
    if (designChanged_) MarkProjectChanged();
    // The listed mark goes too, so none of the dialog's bits stay on the circuits.
    OM_MaskAll(DB_HierarchyMap(), 0, hiermask::Listed | hiermask::DeleteAtAccept | hiermask::CreatedHere);
    for (int n = 1; n <= 3; ++n) MakeHeap(n, 0);
    project_.SetProjectCaption();
    hide();
}

void OXLHIER::F_Cancel_Click() {
    closed_ = true;
    // The circuit from before the dialog is selected first. It existed when the form loaded and so
    // has no created-here mark, which means DeleteMarkedCircuits can select it again at its end.
    DB_SetCurHier(circuitAtOpen_);
    project_.SetProjectCaption();
    DeleteMarkedCircuits(hiermask::CreatedHere);
    // Clearing the deletion mark is what keeps the circuits the user had chosen to delete.
    OM_MaskAll(DB_HierarchyMap(), 0, hiermask::Listed | hiermask::DeleteAtAccept | hiermask::CreatedHere);
    project_.SetProjectCaption();
    hide();
}

// Marks the picture as out of date and asks for a repaint; the drawing itself happens in
// ViewPicture_Paint. The flag is set even when the control is missing.
void OXLHIER::InvalidatePreview(int index) {
    redraw_[size_t(index)] = true;
    if (ViewPicture[index]) ViewPicture[index]->Refresh();
}

// Draws the design again only when its redraw flag is set. Otherwise the paint consists of the
// G_CloseDC call alone, which spares a full redraw each time the window is uncovered.
void OXLHIER::ViewPicture_Paint(int Index) {
    if (resizing_) return;
    forms::PictureBox* pic = ViewPicture[Index];
    const int32_t dc = previewDC_[size_t(Index)];
    if (!pic || !dc) return;
    if (redraw_[size_t(Index)]) {
        const DesignFrame f =
            Index == 0 ? FrameBranchLines(project_.state().PageOutlineBranch) : FrameTraceLines();
        int32_t zoom = 1;
        // At least one pixel each way, because both values are used as divisors below.
        const int w = std::max(1, pic->ScaleWidth()), h = std::max(1, pic->ScaleHeight());
        if (f.Width > 0 && f.Height > 0) {
            const double s = std::max(double(f.Width) / w, double(f.Height) / h);
            if (s > 1) zoom = int32_t(std::lround(s + 2540));
        }
        KViewRecord view;
        view.scale = zoom;
        view.widthPx = w;
        view.heightPx = h;
        // The view is centred on the middle of the design's frame: X1 = 1000 with a width of 500
        // gives 1250.
        view.centreX = int32_t(std::lround(f.X1 + f.Width / 2.0));
        view.centreY = int32_t(std::lround(f.Y1 + f.Height / 2.0));
        view.flags = Index == 0 ? 0 : 4;
        // The previews show every layer; the project's own flags are back once they are drawn.
        const ProjectSettings kept = ProjectSettings::OfOpenProject();
        // All 32 flag bits are switched on in the kernel's table, which is shared with the rest of
        // the program. The settings must be captured before this and put back after the drawing.
        if (uint8_t* flags = E_SysTable(11)) {
            const uint8_t all[4] = {0xFF, 0xFF, 0xFF, 0xFF};
            E_MemCopy(flags, all, 4);
        }
        N_SetNodeView(Index == 0 ? 0 : 1);
        G_OpenDC(dc, view, 1);
        if (Index == 0) {
            G_ChangeBackgroundColor(dc, 63);
            DrawSchematicPreview(dc, project_.state().PageOutlineBranch);
        } else {
            G_ChangeBackgroundColor(dc, 95);
            DrawLayoutPreview(dc);
        }
        // The layout preview switches the node view to 1, so it is set to 0 again for whatever
        // draws next.
        N_SetNodeView(0);
        kept.PutIntoOpenProject();
    }
    G_CloseDC(dc, 1);
    redraw_[size_t(Index)] = false;
}

// Keeps the menu panel's height, gives the status line the bottom edge and shares the rest equally
// between the previews. At 9600 by 6600 twips, with 1500 for the panel and 300 for the status
// line, each preview gets 4800 by 4800.
void OXLHIER::Form_Resize() {
    // Moving the controls can trigger paints at sizes that are not final. They are suppressed
    // until all are placed, and then each preview is redrawn.
    resizing_ = true;
    const double h1 = forms::pixelsToTwips(F_MenuPan->height());
    moveCtl(F_MenuPan, 0, 0, scaleWidth(), h1);
    const double w = std::round(scaleWidth() / 2);
    const double h2 = std::round(scaleHeight() - forms::pixelsToTwips(staMessage->height()) - h1);
    moveCtl(ViewPicture[0], 0, h1, w, h2);
    moveCtl(ViewPicture[1], w, h1, w, h2);
    moveCtl(staMessage, 0, scaleHeight() - forms::pixelsToTwips(staMessage->height()), scaleWidth(),
            forms::pixelsToTwips(staMessage->height()));
    resizing_ = false;
    InvalidatePreview(0);
    InvalidatePreview(1);
}

void OXLHIER::Form_QueryUnload(int& Cancel, forms::UnloadMode mode) {
    (void)Cancel, (void)mode;
    // Closed by the window system (title bar, Alt+F4) or unloaded while still open: that is Cancel. The
    // circuits made here go, the marked ones stay, and no mark of this opening is left on any circuit.
    if (!closed_) F_Cancel_Click();
}

void OXLHIER::Form_Unload(int& Cancel) {
    (void)Cancel;
    // The contexts were obtained in Form_Load and are released with the form; a value of 0 also
    // makes a late paint return early.
    for (int32_t& dc : previewDC_)
        if (dc) G_DeleteDC(dc), dc = 0;
}

void OXLHIER::Form_KeyUp(int& KeyCode, int& Shift) {
    // Key code 112 is F1 and a Shift value of 2 is Ctrl alone, so a combination with further
    // modifier keys does not open the help.
    if (KeyCode == 112 && Shift == 2) ctx_.platform().help().showTopic(this, ctx_.helpFile, ctx_.helpContext);
}

}  // namespace oxl::main
