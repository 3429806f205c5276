#include "platform/forms/controls/command_bar.h"

#include <QBitmap>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QMoveEvent>
#include <QPixmap>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>
#include <algorithm>
#include <cmath>
#include <map>

#include "platform/compat/numbers.h"
#include "platform/forms/controls.h"
#include "platform/forms/form.h"
#include "platform/forms/mapped.h"
#include "platform/os/keys.h"
#include "platform/ui/interaction.h"

namespace oxl::forms {

namespace {

QMainWindow* mainWindowOf(FormBase& host) {
    return qobject_cast<QMainWindow*>(&host.widget());
}

Qt::ToolBarArea areaOf(DockState s) {
    switch (s) {
        case Bottom:
            return Qt::BottomToolBarArea;
        case Left:
            return Qt::LeftToolBarArea;
        case Right:
            return Qt::RightToolBarArea;
        default:
            return Qt::TopToolBarArea;
    }
}

// A tool bar or menu bar gives the button of the tools it has no room for a standard icon of its own, a new
// pixmap for every bar, and Qt's icon engine keeps scaled copies per pixmap in the pixmap cache: windows
// opened and closed left a set per window behind. Every bar's button takes the one pixmap kept for its kind
// and orientation instead.
void shareExtensionIcon(QWidget& bar, Qt::Orientation orientation) {
    for (QToolButton* b : bar.findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
        const QString name = b->objectName();
        if (name != QLatin1String("qt_toolbar_ext_button") && name != QLatin1String("qt_menubar_ext_button"))
            continue;
        const QString key = QStringLiteral("oxl-extension:%1:%2").arg(name).arg(int(orientation));
        QPixmap pm;
        if (!QPixmapCache::find(key, &pm)) {
            const QList<QSize> sizes = b->icon().availableSizes();
            if (sizes.isEmpty()) continue;
            pm = b->icon().pixmap(sizes.first());
            QPixmapCache::insert(key, pm);
        }
        b->setIcon(QIcon(pm));
    }
}

DockState dockOf(Qt::ToolBarArea a) {
    switch (a) {
        case Qt::BottomToolBarArea:
            return Bottom;
        case Qt::LeftToolBarArea:
            return Left;
        case Qt::RightToolBarArea:
            return Right;
        default:
            return Top;
    }
}

}  // namespace

// --- Tool ---------------------------------------------------------------------------------------------

Tool::Tool(Band& band, int id, const QString& name, ToolKind kind)
    : QObject(&band), band_(band), id_(id), kind_(kind) {
    setObjectName(name);
    makeAction();
}

Tool::~Tool() {
    delete action_;
}

namespace {

// A combo box keeps its designed width unless its text or a choice needs more to show whole ("90.0°" in 50
// pixels read "90.").
void fitComboWidth(QComboBox* combo, int width) {
    if (!combo || width <= 0) return;
    const QFontMetrics fm(combo->font());
    int text = fm.horizontalAdvance(combo->currentText());
    for (int i = 0; i < combo->count(); ++i) text = std::max(text, fm.horizontalAdvance(combo->itemText(i)));
    QStyleOptionComboBox opt;
    opt.initFrom(combo);
    opt.editable = combo->isEditable();
    const int needed = combo->style()
                           ->sizeFromContents(QStyle::CT_ComboBox, &opt, QSize(text + 6, fm.height()), combo)
                           .width();
    combo->setFixedWidth(std::max(width, needed));
}

}  // namespace

void Tool::makeAction() {
    QWidget* owner = &band_.bar().host().widget();
    const QString text = action_ ? caption() : QString();
    const QString tip = action_ ? toolTip() : QString();
    const bool en = action_ ? action_->isEnabled() : true;
    const bool vis = action_ ? action_->isVisible() : true;
    const QString tg = action_ ? tagOf(action_) : QString();
    delete action_;
    combo_ = nullptr;
    label_ = nullptr;
    if (kind_ == ToolKind::Combo || kind_ == ToolKind::Label) {
        auto* wa = new QWidgetAction(owner);
        if (kind_ == ToolKind::Combo) {
            combo_ = new QComboBox;
            combo_->setEditable(true);
            combo_->setObjectName(objectName());
            fitComboWidth(combo_, width_);
            // A choice of the user (mouse or keys), not a list filled or set by code.
            QObject::connect(combo_, &QComboBox::activated, this,
                             [this](int) { emit band_.bar().ComboSelChange(this); });
            combo_->installEventFilter(&band_.bar());
            wa->setDefaultWidget(combo_);
        } else {
            label_ = new QLabel(text);
            wa->setDefaultWidget(label_);
        }
        action_ = wa;
    } else {
        action_ = new QAction(owner);
    }
    action_->setObjectName(objectName());
    action_->setText(withKeyText(text));
    action_->setToolTip(tip);
    action_->setEnabled(en);
    action_->setVisible(vis);
    if (!tg.isEmpty()) forms::setTag(action_, tg);
    action_->setCheckable(kind_ == ToolKind::Toggle);
    if (kind_ == ToolKind::DropDown && subBand_) action_->setMenu(subBand_->menu());
    QObject::connect(action_, &QAction::triggered, this, [this] { band_.bar().clickedByQt(this); });
    QObject::connect(action_, &QAction::hovered, this, [this] { band_.bar().hovered(this); });
}

void Tool::setKind(ToolKind kind) {
    if (kind == kind_) return;
    const bool wasChecked = checked();
    kind_ = kind;
    makeAction();
    if (kind_ == ToolKind::Toggle) action_->setChecked(wasChecked);
    band_.rebuild();
}

QString Tool::caption() const {
    if (label_) return label_->text();
    // The text before the key text, with the doubling of a shown "&" (see withKeyText) undone.
    const QString text = action_->text();
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    const QString shown = tab < 0 ? text : text.left(tab);
    QString caption;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        caption += shown[i];
        if (shown[i] != u'&' || i + 1 >= shown.size() || shown[i + 1] != u'&') continue;
        ++i;
        if (i + 1 < shown.size() && !shown[i + 1].isSpace()) caption += u'&';
    }
    return caption;
}
void Tool::setCaption(const QString& text) {
    // A label shows its own widget: a new text there is no change of the band's action, which would lay
    // out the band and the window that holds it.
    if (label_) {
        label_->setText(text);
        return;
    }
    action_->setText(withKeyText(text));
}
// A menu entry shows its key after a tab, right-aligned as in every desktop menu; the key itself is
// handled by the bar (matchesKey), not by a Qt shortcut.
QString Tool::withKeyText(const QString& caption) const {
    // "&" before a character marks the entry's access key; an "&" before a blank or at the end is the
    // character itself ("&Update & Close") and is doubled so that it shows.
    QString shown;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        shown += caption[i];
        if (caption[i] != u'&') continue;
        if (i + 1 < caption.size() && caption[i + 1] == u'&')
            shown += caption[++i];
        else if (i + 1 == caption.size() || caption[i + 1].isSpace())
            shown += u'&';
    }
    if (keyCode_ == 0 || band_.kind() != BandKind::Popup) return shown;
    Qt::KeyboardModifiers keypad;
    const int key = os::toQtKey(keyCode_, &keypad);
    if (key == Qt::Key_unknown) return shown;
    const QKeySequence seq(QKeyCombination(os::toQtModifiers(keyShift_) | keypad, Qt::Key(key)));
    return shown + QLatin1Char('\t') + seq.toString(QKeySequence::NativeText);
}
QString Tool::toolTip() const {
    // Without a tip of its own an action offers its text, which must not bring the key text along.
    const QString tip = action_->toolTip();
    const qsizetype tab = tip.indexOf(QLatin1Char('\t'));
    return tab < 0 ? tip : tip.left(tab);
}
void Tool::setToolTip(const QString& text) {
    action_->setToolTip(text);
}
bool Tool::checked() const {
    return action_->isChecked() || action_->property("oxlChecked").toBool();
}
void Tool::setChecked(bool on) {
    // Menu items and buttons of any kind show a tick or pressed state when checked.
    if (!action_->isCheckable()) action_->setCheckable(on || kind_ == ToolKind::Toggle);
    action_->setChecked(on);
    action_->setProperty("oxlChecked", on);
}
bool Tool::enabled() const {
    return action_->isEnabled();
}
void Tool::setEnabled(bool on) {
    action_->setEnabled(on);
}
bool Tool::visible() const {
    return action_->isVisible();
}
void Tool::setVisible(bool on) {
    if (action_->isVisible() == on) return;
    action_->setVisible(on);
    band_.showSeparators();
}
void Tool::setBeginGroup(bool on) {
    if (beginGroup_ == on) return;
    beginGroup_ = on;
    band_.rebuild();
}
void Tool::setDisplayStyle(int style) {
    displayStyle_ = style;
    if (QToolBar* tb = band_.toolBar())
        if (auto* b = qobject_cast<QToolButton*>(tb->widgetForAction(action_)))
            b->setToolButtonStyle(style == 3   ? Qt::ToolButtonTextBesideIcon
                                  : style == 2 ? Qt::ToolButtonIconOnly
                                               : Qt::ToolButtonFollowStyle);
}
void Tool::setWidth(int w) {
    width_ = w;
    fitComboWidth(combo_, width_);
}
void Tool::setShortcutIndex(int index) {
    shortcutIndex_ = index;
    if (index >= 27 && index <= 38) {
        keyCode_ = os::vk::F1 + index - 27;
        keyShift_ = 0;
    } else {
        keyCode_ = 0;
    }
    action_->setText(withKeyText(caption()));
}
void Tool::setShortcut(int keyCode, int shift) {
    keyCode_ = keyCode;
    keyShift_ = shift;
    action_->setText(withKeyText(caption()));
}
bool Tool::matchesKey(int keyCode, int shift) const {
    return keyCode_ != 0 && keyCode == keyCode_ && shift == keyShift_;
}
void Tool::setSubBand(Band* band) {
    subBand_ = band;
    action_->setMenu(band ? band->menu() : nullptr);
    band_.rebuild();
}
void Tool::setPicture(const QImage& picture, QRgb maskColour) {
    // Bands are rebuilt with freshly drawn pictures at every state change. One pixmap per distinct picture
    // keeps the icon engine's scaled copies, which Qt caches per pixmap, from piling up a set per rebuild.
    const QString key = QStringLiteral("oxl-tool:%1:%2x%3:%4:%5")
                            .arg(qHashBits(picture.constBits(), size_t(picture.sizeInBytes())))
                            .arg(picture.width())
                            .arg(picture.height())
                            .arg(int(picture.format()))
                            .arg(maskColour);
    QPixmap pm;
    if (!QPixmapCache::find(key, &pm)) {
        pm = QPixmap::fromImage(picture);
        pm.setMask(
            QBitmap::fromImage(picture.createMaskFromColor(maskColour | 0xFF000000u, Qt::MaskInColor)));
        QPixmapCache::insert(key, pm);
    }
    // A label shows its own widget, not the action's icon: the picture goes there alone.
    if (label_) {
        label_->setPixmap(pm);
        return;
    }
    action_->setIcon(QIcon(pm));
}
QString Tool::tag() const {
    return tagOf(action_);
}
void Tool::setTag(const QString& t) {
    forms::setTag(action_, t);
}
void Tool::clearList() {
    if (combo_) combo_->clear();
}
void Tool::addItem(const QString& text) {
    if (!combo_) return;
    combo_->addItem(text);
    fitComboWidth(combo_, width_);
}
int Tool::listCount() const {
    return combo_ ? combo_->count() : 0;
}
QString Tool::listItem(int index) const {
    return combo_ ? combo_->itemText(index) : QString();
}
int Tool::listIndex() const {
    return combo_ ? combo_->currentIndex() : -1;
}
void Tool::setListIndex(int index) {
    if (combo_) combo_->setCurrentIndex(index);
}
QString Tool::text() const {
    if (combo_) return combo_->currentText();
    return caption();
}
void Tool::setText(const QString& text) {
    if (combo_) {
        combo_->setCurrentText(text);
        fitComboWidth(combo_, width_);
    } else {
        setCaption(text);
    }
}
void Tool::setListOnly(bool on) {
    if (combo_) combo_->setEditable(!on);
}

// --- Band ---------------------------------------------------------------------------------------------

Band::Band(CommandBar& bar, const QString& name, BandKind kind) : QObject(&bar), bar_(bar), kind_(kind) {
    setObjectName(name);
    QWidget& host = bar.host().widget();
    menu_ = new QMenu(&host);
    menu_->setObjectName(name);
    QObject::connect(menu_, &QMenu::aboutToShow, this, [this] {
        if (!bar_.opening_) emit bar_.BandOpen(this);
    });
    QObject::connect(menu_, &QMenu::aboutToHide, this, [this] { bar_.hovered(nullptr); });
    if (kind == BandKind::ToolBar) {
        toolBar_ = new QToolBar(name, &host);
        toolBar_->setObjectName(name);
        shareExtensionIcon(*toolBar_, toolBar_->orientation());
        QObject::connect(toolBar_, &QToolBar::orientationChanged, this,
                         [this](Qt::Orientation o) { shareExtensionIcon(*toolBar_, o); });
        dock_ = Top;
        QObject::connect(toolBar_, &QToolBar::topLevelChanged, this, [this](bool floating) {
            if (floating) {
                dock_ = Floating;
            } else if (auto* mw = mainWindowOf(bar_.host())) {
                dock_ = dockOf(mw->toolBarArea(toolBar_));
            }
            emit bar_.BandDock(this);
        });
        // The main window's tool-bar menu lets the user close a band.
        QObject::connect(toolBar_->toggleViewAction(), &QAction::triggered, this, [this](bool shown) {
            visible_ = shown;
            if (!shown) emit bar_.BandClose(this);
        });
    } else if (kind == BandKind::MenuBar) {
        dock_ = Top;
    }
}

Band::~Band() {
    for (Tool* t : tools_) delete t;
    tools_.clear();
    delete floatWindow_;
    delete toolBar_;
    delete menu_;
}

void Band::setCaption(const QString& caption) {
    caption_ = caption;
    if (menu_) menu_->setTitle(caption);
    if (toolBar_) toolBar_->setWindowTitle(caption);
    if (floatWindow_) floatWindow_->setWindowTitle(caption);
}

void Band::setVisible(bool on) {
    visible_ = on;
    place();
}

void Band::setDockState(DockState state) {
    dock_ = state;
    bar_.recalcLayout();
}

void Band::setDockLine(int line) {
    dockLine_ = line;
}

void Band::setDockOffset(int offset) {
    dockOffset_ = offset;
}

QRect Band::geometry() const {
    if (dock_ == Floating && floatWindow_ && floatWindow_->isVisible()) return floatWindow_->geometry();
    // A tool bar the user dragged off the window floats as a window of its own: its place on the screen.
    if (dock_ == Floating && toolBar_ && toolBar_->isWindow() && toolBar_->isVisible())
        return toolBar_->geometry();
    if (toolBar_ && toolBar_->isVisible() && dock_ != Floating) return toolBar_->geometry();
    return geometry_;
}

void Band::setGeometry(const QRect& r) {
    geometry_ = r;
    if (dock_ == Floating && floatWindow_) floatWindow_->setGeometry(r);
}

Tool* Band::tool(const QString& name) const {
    for (Tool* t : tools_)
        if (t->name() == name) return t;
    return nullptr;
}

Tool* Band::toolAt(int position) const {
    if (position < 0 || position >= toolCount()) return nullptr;
    return tools_[static_cast<size_t>(position)];
}

Tool* Band::toolById(int id) const {
    for (Tool* t : tools_)
        if (t->id() == id) return t;
    return nullptr;
}

Tool& Band::addTool(int id, const QString& name, ToolKind kind) {
    auto* t = new Tool(*this, id, name, kind);
    tools_.push_back(t);
    rebuild();
    return *t;
}

void Band::removeTool(const QString& name) {
    auto it = std::find_if(tools_.begin(), tools_.end(), [&](Tool* t) { return t->name() == name; });
    if (it == tools_.end()) return;
    Tool* t = *it;
    tools_.erase(it);
    delete t;
    rebuild();
}

void Band::clearTools() {
    auto tools = std::move(tools_);
    tools_.clear();
    for (Tool* t : tools) delete t;
    rebuild();
}

void Band::rebuild() {
    // The actions the band's widget is to hold, in order; null for a separator before a tool that begins a
    // group.
    std::vector<QAction*> wanted;
    for (Tool* t : tools_) {
        if (t->beginGroup() && !wanted.empty()) wanted.push_back(nullptr);
        wanted.push_back(t->action());
    }
    // When the widget's actions begin the wanted ones (a tool added at the end), only the rest is added: the
    // buttons and entries there stay, instead of all of them being made again at every tool added.
    auto fill = [&wanted](QWidget* w) {
        const QList<QAction*> now = w->actions();
        size_t kept = 0;
        while (kept < size_t(now.size()) && kept < wanted.size()) {
            QAction* a = now[qsizetype(kept)];
            if (wanted[kept] ? a != wanted[kept] : !(a->isSeparator() && a->parent() == w)) break;
            ++kept;
        }
        if (kept < size_t(now.size())) {
            for (QAction* a : now) {
                w->removeAction(a);
                if (a->isSeparator() && a->parent() == w) delete a;
            }
            kept = 0;
        }
        for (size_t i = kept; i < wanted.size(); ++i) {
            QAction* a = wanted[i];
            if (!a) {
                a = new QAction(w);
                a->setSeparator(true);
            }
            w->addAction(a);
        }
    };
    // A tool bar first: a combo or label tool's widget can stand in one place only.
    if (kind_ == BandKind::ToolBar && toolBar_) {
        fill(toolBar_);
        for (Tool* t : tools_) {
            QWidget* w = toolBar_->widgetForAction(t->action());
            if (!w) continue;
            if (!w->property("oxlBandButton").toBool()) {
                w->setProperty("oxlBandButton", true);
                w->installEventFilter(&bar_);  // tool tips switched off by the window
            }
            if (auto* b = qobject_cast<QToolButton*>(w); b && t->kind() == ToolKind::DropDown)
                b->setPopupMode(QToolButton::MenuButtonPopup);  // button: the tool, arrow: the sub-band
        }
    }
    if (menu_) fill(menu_);
    showSeparators();
    if (kind_ == BandKind::MenuBar) {
        if (auto* mw = mainWindowOf(bar_.host())) {
            QMenuBar* mb = mw->menuBar();
            shareExtensionIcon(*mb, Qt::Horizontal);
            mb->clear();
            for (Tool* t : tools_) mb->addAction(t->action());
        }
    }
}

void Band::showSeparators() {
    // A separator belongs to the tool after it: a hidden tool draws none, and neither does the first tool
    // shown. Hidden tools that begin groups leave no separators stacked between the tools around them.
    auto apply = [](QWidget* w) {
        const QList<QAction*> actions = w->actions();
        bool shownBefore = false;
        for (qsizetype i = 0; i < actions.size(); ++i) {
            QAction* a = actions[i];
            if (!a->isSeparator()) {
                shownBefore = shownBefore || a->isVisible();
                continue;
            }
            const bool nextShown =
                i + 1 < actions.size() && !actions[i + 1]->isSeparator() && actions[i + 1]->isVisible();
            a->setVisible(shownBefore && nextShown);
        }
    };
    if (toolBar_) apply(toolBar_);
    if (menu_) apply(menu_);
}

void Band::place() {
    if (kind_ == BandKind::MenuBar) {
        if (auto* mw = mainWindowOf(bar_.host())) mw->menuBar()->setVisible(visible_);
        return;
    }
    if (kind_ != BandKind::ToolBar || !toolBar_) return;
    QWidget& host = bar_.host().widget();
    if (dock_ == Floating) {
        if (!floatWindow_) {
            floatWindow_ = new QWidget(&host, Qt::Tool);
            floatWindow_->setObjectName(name() + QStringLiteral("_float"));
            floatWindow_->setWindowTitle(caption_);
            auto* lay = new QVBoxLayout(floatWindow_);
            lay->setContentsMargins(0, 0, 0, 0);
            floatWindow_->installEventFilter(&bar_);
        }
        if (auto* mw = mainWindowOf(bar_.host())) mw->removeToolBar(toolBar_);
        toolBar_->setParent(floatWindow_);
        floatWindow_->layout()->addWidget(toolBar_);
        toolBar_->setVisible(true);
        if (geometry_.isValid()) floatWindow_->setGeometry(geometry_);
        // Not before the window manager has mapped the window: it would stack the band under it. The
        // window's first exposure places the floating bands (the bar's show handling).
        floatWindow_->setVisible(visible_ && isMapped(host));
        return;
    }
    if (floatWindow_) floatWindow_->hide();
    toolBar_->setVisible(visible_);
}

// --- CommandBar ---------------------------------------------------------------------------------------

CommandBar::CommandBar(FormBase& host, QString controlName) : QObject(&host.widget()), host_(host) {
    setObjectName(controlName);
    host.widget().installEventFilter(this);
}

CommandBar::~CommandBar() {
    // The bar goes with its form's widget, after the form itself: the tools' last events must not reach it.
    if (QObject* hostWidget = parent()) hostWidget->removeEventFilter(this);
    auto bands = std::move(bands_);
    for (Band* b : bands) delete b;
    delete strip_;
}

Band* CommandBar::band(const QString& name) const {
    for (Band* b : bands_)
        if (b->name() == name) return b;
    return nullptr;
}

Band& CommandBar::addBand(const QString& name, BandKind kind) {
    auto* b = new Band(*this, name, kind);
    bands_.push_back(b);
    if (!font_.family().isEmpty()) {
        b->menu()->setFont(font_);
        if (b->toolBar()) b->toolBar()->setFont(font_);
    }
    recalcLayout();
    return *b;
}

void CommandBar::removeBand(const QString& name) {
    auto it = std::find_if(bands_.begin(), bands_.end(), [&](Band* b) { return b->name() == name; });
    if (it == bands_.end()) return;
    Band* b = *it;
    bands_.erase(it);
    for (Band* other : bands_)
        for (int i = 0; i < other->toolCount(); ++i)
            if (other->toolAt(i)->subBand() == b) other->toolAt(i)->setSubBand(nullptr);
    delete b;
    recalcLayout();
}

void CommandBar::recalcLayout() {
    QMainWindow* mw = mainWindowOf(host_);
    if (mw) {
        // Docked tool bars by area, in dock lines ordered by offset.
        std::map<std::tuple<int, int, int>, Band*> order;
        int seq = 0;
        for (Band* b : bands_) {
            if (b->kind() != BandKind::ToolBar || !b->toolBar()) continue;
            if (b->dockState() == Floating) {
                b->place();
                continue;
            }
            mw->removeToolBar(b->toolBar());
            order[{static_cast<int>(areaOf(b->dockState())) * 100000 + b->dockLine(), b->dockOffset(),
                   seq++}] = b;
        }
        int lastArea = -1, lastLine = 0;
        for (auto& [key, b] : order) {
            const int area = std::get<0>(key) / 100000;
            const int line = std::get<0>(key) % 100000;
            if (area == lastArea && line != lastLine) mw->addToolBarBreak(static_cast<Qt::ToolBarArea>(area));
            if (b->toolBar()->parentWidget() != mw) b->toolBar()->setParent(mw);
            mw->addToolBar(static_cast<Qt::ToolBarArea>(area), b->toolBar());
            b->place();
            lastArea = area;
            lastLine = line;
        }
        for (Band* b : bands_)
            if (b->kind() == BandKind::MenuBar) b->place();
        return;
    }
    layoutStrip();
}

void CommandBar::layoutStrip() {
    // Windows without a main-window frame carry their bands in a strip at the top.
    QWidget& host = host_.widget();
    bool any = false;
    for (Band* b : bands_)
        if (b->kind() != BandKind::Popup) any = true;
    if (!any) return;
    if (!strip_) {
        strip_ = new QWidget(&host);
        strip_->setObjectName(objectName() + QStringLiteral("_strip"));
        auto* lay = new QVBoxLayout(strip_);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->setSpacing(0);
    }
    auto* lay = static_cast<QVBoxLayout*>(strip_->layout());
    for (Band* b : bands_) {
        if (b->kind() == BandKind::ToolBar && b->toolBar() && b->dockState() != Floating) {
            if (b->toolBar()->parentWidget() != strip_) b->toolBar()->setParent(strip_);
            lay->addWidget(b->toolBar());
        }
        b->place();
    }
    strip_->setGeometry(0, 0, host.width(), strip_->sizeHint().height());
    strip_->show();
}

void CommandBar::refresh() {
    for (Band* b : bands_) b->rebuild();
}

void CommandBar::setToolTipsShown(bool on) {
    tipsShown_ = on;
}

void CommandBar::setUiFont(const QFont& font) {
    font_ = font;
    font_.setBold(false);
    for (Band* b : bands_) {
        b->menu()->setFont(font_);
        if (b->toolBar()) b->toolBar()->setFont(font_);
        for (int i = 0; i < b->toolCount(); ++i) {
            b->toolAt(i)->action()->setFont(font_);
            if (b->toolAt(i)->combo()) b->toolAt(i)->combo()->setFont(font_);
        }
    }
    if (auto* mw = mainWindowOf(host_)) mw->menuBar()->setFont(font_);
}

Tool* CommandBar::findTool(const QString& name) const {
    for (Band* b : bands_)
        if (Tool* t = b->tool(name)) return t;
    return nullptr;
}

Tool* CommandBar::toolOf(const QAction* action) const {
    if (!action) return nullptr;
    for (Band* b : bands_)
        for (int i = 0; i < b->toolCount(); ++i)
            if (b->toolAt(i)->action() == action) return b->toolAt(i);
    return nullptr;
}

void CommandBar::clickTool(Tool& tool) {
    if (!tool.enabled()) return;
    tool.action()->trigger();  // toggles a toggle tool, then raises ToolClick
}

void CommandBar::clickedByQt(Tool* tool) {
    if (inPopup_) {
        popupTriggered_ = tool;
        return;
    }
    restorePressed(tool);
    emit ToolClick(tool);
}

// Toggles change their pressed state on a click; any other tool keeps the state its window gave it.
void CommandBar::restorePressed(Tool* tool) {
    QAction* a = tool->action();
    if (tool->kind() == ToolKind::Toggle)
        a->setProperty("oxlChecked", a->isChecked());
    else if (a->isCheckable())
        a->setChecked(a->property("oxlChecked").toBool());
}

void CommandBar::hovered(Tool* tool) {
    if (hovered_ == tool) return;
    if (hovered_) emit MenuItemExit(hovered_);
    hovered_ = tool;
    if (tool) emit MenuItemEnter(tool);
}

void CommandBar::popupBand(Band& band, QPoint screenPos) {
    opening_ = true;
    emit BandOpen(&band);
    inPopup_ = true;
    popupTriggered_ = nullptr;
    QAction* chosen = nullptr;
    try {
        chosen = host_.host().ui().popupMenu(*band.menu(), screenPos);
    } catch (...) {
        inPopup_ = false;
        opening_ = false;
        throw;
    }
    inPopup_ = false;
    opening_ = false;
    hovered(nullptr);
    Tool* tool = toolOf(chosen);
    if (!tool || !tool->enabled()) return;
    if (popupTriggered_ == tool) {  // the menu has triggered (and toggled) it already
        restorePressed(tool);
        emit ToolClick(tool);
    } else
        clickTool(*tool);
}

bool CommandBar::handleKey(int& KeyCode, int& Shift) {
    if (KeyCode == 0) return false;
    for (Band* b : bands_)
        for (int i = 0; i < b->toolCount(); ++i) {
            Tool* t = b->toolAt(i);
            if (t->matchesKey(KeyCode, Shift) && t->enabled()) {
                KeyCode = 0;
                Shift = 0;
                clickTool(*t);
                return true;
            }
        }
    return false;
}

QString CommandBar::bandStateText(const QString& bandName) const {
    Band* b = band(bandName);
    if (!b) return {};
    const QRect g = b->geometry();
    const int16_t visible = b->visible() ? -1 : 0;
    const int16_t offset = static_cast<int16_t>(b->dockOffset());
    return QStringList{QString::number(visible),       QString::number(static_cast<int>(b->dockState())),
                       QString::number(b->dockLine()), QString::number(offset),
                       QString::number(g.left()),      QString::number(g.top()),
                       QString::number(g.width()),     QString::number(g.height())}
        .join(QLatin1Char(','));
}

bool CommandBar::applyBandStateText(const QString& bandName, const QString& text) {
    Band* b = band(bandName);
    if (!b) return false;
    const QStringList fields = text.split(QLatin1Char(','));
    QRect g = b->geometry();
    for (int i = 0; i < 8; ++i) {
        if (i >= fields.size()) return false;
        const int v = static_cast<int>(std::lround(compat::Val(fields[i].trimmed())));
        switch (i) {
            case 0:
                b->setVisible(v != 0);
                break;
            case 1:
                b->setDockState(static_cast<DockState>(v));
                break;
            case 2:
                b->setDockLine(v);
                break;
            case 3:
                b->setDockOffset(v);
                break;
            case 4:
                g.moveLeft(v);
                break;
            case 5:
                g.moveTop(v);
                break;
            case 6:
                g.setWidth(v);
                break;
            case 7:
                g.setHeight(v);
                break;
        }
        if (i >= 4) b->setGeometry(g);
    }
    recalcLayout();
    return true;
}

bool CommandBar::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type t = event->type();
    if (t == QEvent::ToolTip && watched->property("oxlBandButton").toBool()) return !tipsShown_;
    if (watched == parent()) {  // the form's widget, compared without asking the form (it may be going)
        if (t == QEvent::Show) {
            whenMapped(*static_cast<QWidget*>(watched), *this, [this] {
                for (Band* b : bands_)
                    if (b->dockState() == Floating) b->place();
            });
        } else if (t == QEvent::Resize && strip_) {
            strip_->setGeometry(0, 0, host_.widget().width(), strip_->sizeHint().height());
        }
        return false;
    }
    for (Band* b : bands_) {
        if (watched != b->floatingWindow()) continue;
        if (t == QEvent::Close) {
            b->visible_ = false;
            emit BandClose(b);
        } else if (t == QEvent::Move) {
            b->geometry_ = b->floatingWindow()->geometry();
            emit BandMove(b);
        } else if (t == QEvent::Resize) {
            b->geometry_ = b->floatingWindow()->geometry();
            emit BandResize(b);
        }
        return false;
    }
    if (auto* combo = qobject_cast<QComboBox*>(watched)) {
        for (Band* b : bands_)
            for (int i = 0; i < b->toolCount(); ++i) {
                Tool* tool = b->toolAt(i);
                if (tool->combo() != combo) continue;
                if (t == QEvent::KeyPress) {
                    auto* k = static_cast<QKeyEvent*>(event);
                    int code = os::toVirtualKey(*k);
                    emit ComboKeyDown(tool, code, os::shiftState(k->modifiers()));
                    if (code == 0) return true;
                } else if (t == QEvent::FocusOut) {
                    emit ComboLostFocus(tool);
                }
                return false;
            }
    }
    return false;
}

}  // namespace oxl::forms
