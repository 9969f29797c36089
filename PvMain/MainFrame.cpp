/*
 * Runs the main window: it puts one of four list views into the client area, binds the commands to
 * it and follows the phone line up and down. Window messages arrive in WindowProc, the connect
 * worker's findings in OnConnectResult. Going online, and the part of going offline that drops the
 * phone's data, pass through WhenQuiet, which holds them in order while a reload or a loop of the
 * view runs. A reload goes from OnReload through TryPendingReload to RunReload and its modal
 * dialog. Quit sets m_quitting first, and the delayed steps check it before they act.
 */
#include "PvMain/MainFrame.h"

#include "PvMain/AppSettings.h"
#include "PvMain/CallRecordsView.h"
#include "PvMain/FrameCommands.h"
#include "PvMain/FrameMessages.h"
#include "PvMain/Languages.h"
#include "PvMain/OrganizerView.h"
#include "PvMain/PhoneBookView.h"
#include "PvMain/PhoneValues.h"
#include "PvMain/ReloadDlg.h"
#include "PvMain/SMSView.h"
#include "PvMain/StatusPanes.h"

#include "Platform/Ui/Fonts.h"
#include "Platform/Ui/Guard.h"
#include "Platform/Ui/Idle.h"
#include "Platform/Ui/Images.h"
#include "Platform/Ui/Menus.h"
#include "Platform/Ui/Text.h"
#include "Platform/Win/MessageBox.h"
#include "Platform/Win/ResourceLibrary.h"
#include "Platform/Win/Settings.h"
#include "PvData/DataInterface.h"
#include "PvData/Document.h"
#include "PvData/LoadObserver.h"
#include "PvData/StatusText.h"
#include "PvLib/LocaleText.h"
#include "PvLib/PvDialog.h"
#include "PvLib/PvDragMessages.h"
#include "PvLib/PvKindBar.h"
#include "PvLib/PvOutBar.h"
#include "PvLib/StrCalc.h"
#include "VLMGSMAPI/Connection.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>

namespace {

constexpr UINT IDS_MAINFRAME_TITLE = 160;
// Serves twice: as the name of the out bar's one folder and as the title of the frame's message
// boxes.
constexpr UINT IDS_KINDS_FOLDER = 28715;
constexpr UINT IDS_IDLE = 57345;
constexpr UINT IDS_PORT_NOT_OPENED = 28952;
constexpr UINT IDS_LANGUAGE_NOT_LOADED = 28728;
constexpr UINT IDS_SIM_NOT_READY = 29022;
constexpr UINT IDS_MODEL_UNKNOWN = 31100;
constexpr UINT IDS_PHONE_NOT_READY = 31101;
constexpr int kConnectionPaneWidth = 100;
constexpr int kDateTimePaneWidth = 230;
constexpr int kCaptionHeight = 22;

// The toolbar's buttons in order; 0 is a separator.
constexpr UINT kToolBar[] = {40961, 0,     40970, 40971, 40972, 40978, 0,     41014, 41016, 41017, 41018,
                             40968, 0,     41023, 41020, 41021, 0,     41024, 0,     41025};
// The new-entry command of each view for Ctrl+N.
constexpr UINT kNewOfView[4] = {40970, 40971, 40972, 0};

// The line as last reported, set as soon as it comes up. g_online follows later, once OnOnline has
// run, and may still be true for a while after this one has dropped.
std::atomic<bool> g_flagConnected{false};
// 1 between going online and going offline; the dialogs and views ask it.
std::atomic<bool> g_online{false};

// The lock and the value are built on first use, so the timing can be set before a frame exists.
std::mutex& TimingLock()
{
    static std::mutex lock;
    return lock;
}
CMainFrame::Timing& TimingValue()
{
    static CMainFrame::Timing timing;
    return timing;
}

std::string Text(UINT id)
{
    std::string text;
    LoadLocaleString(text, id);
    return text;
}

// A text up to its first line break.
QString FirstLine(const QString& text)
{
    const qsizetype at = text.indexOf('\n');
    return at < 0 ? text : text.left(at);
}

// The tooltip of a command prompt: the part after its line break.
QString ToolTipOf(const QString& prompt)
{
    const qsizetype at = prompt.indexOf('\n');
    return at < 0 ? QString() : prompt.mid(at + 1);
}

// A command's icon with a grey, lighter picture for its disabled state, so a
// button that cannot be used now is told apart at a glance.
QIcon CommandIcon(UINT id)
{
    const QIcon source = ui::LoadIcon(id);
    if (source.isNull())
        return source;
    QIcon icon;
    for (int size : {16, 24, 32}) {
        const QPixmap normal = source.pixmap(size, size);
        // ARGB32 keeps colour and alpha apart in one 32-bit word, which is what reading the scan
        // line as QRgb below relies on.
        QImage grey = normal.toImage().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < grey.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(grey.scanLine(y));
            for (int x = 0; x < grey.width(); ++x) {
                // Maps the grey range 0 to 255 onto 128 to 255: black becomes 128, white 128 + 127
                // = 255. The alpha falls to three quarters, 255 to 191, and a transparent pixel
                // stays transparent.
                const int g = 128 + qGray(line[x]) / 2;
                line[x] = qRgba(g, g, g, qAlpha(line[x]) * 3 / 4);
            }
        }
        icon.addPixmap(normal, QIcon::Normal);
        icon.addPixmap(QPixmap::fromImage(grey), QIcon::Disabled);
    }
    return icon;
}

// In Qt texts a single ampersand marks the shortcut letter; a doubled one is shown as itself.
QString Doubled(QString text)
{
    return text.replace("&", "&&");
}

} // namespace

// ------------------------------------------------------------ caption bar

CPvCaptionBar::CPvCaptionBar(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(kCaptionHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CPvCaptionBar::SetCaption(const QString& text, const QIcon& icon)
{
    m_text = text;
    m_icon = icon;
    // The tooltip holds the full text, because painting cuts a long one off with an ellipsis.
    setToolTip(text);
    update();
}

QSize CPvCaptionBar::sizeHint() const
{
    return {200, kCaptionHeight};
}

void CPvCaptionBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(128, 128, 128));
    p.setPen(QColor(64, 64, 64));
    p.drawLine(rect().bottomLeft(), rect().bottomRight());
    int x = 4;
    if (!m_icon.isNull()) {
        m_icon.paint(&p, QRect(x, (height() - 16) / 2, 16, 16));
        x += 22;
    }
    QFont font = p.font();
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    // The text starts at 4 without an icon and at 26 with one, and keeps 4 pixels free on the
    // right: a bar 200 wide with an icon leaves 200 - 26 - 4 = 170 for it.
    const QRect area(x, 0, width() - x - 4, height());
    p.drawText(area, Qt::AlignVCenter | Qt::AlignLeft, p.fontMetrics().elidedText(m_text, Qt::ElideRight, area.width()));
}

// ------------------------------------------------------------ animation

CPvConnectAnimation::CPvConnectAnimation(QWidget* parent) : QWidget(parent)
{
    setFixedSize(sizeHint());
}

void CPvConnectAnimation::Play(bool on)
{
    // A second Play(true) would otherwise start another timer and lose the id of the first, which
    // could then not be stopped.
    if (on == Playing())
        return;
    if (on) {
        m_timer = startTimer(120);
    } else {
        killTimer(m_timer);
        m_timer = 0;
        m_frame = 0;
    }
    update();
}

bool CPvConnectAnimation::Playing() const
{
    // The timer id doubles as the state. Qt gives running timers an id other than 0, and
    // startTimer returns 0 when it fails, so a failed start counts as not playing.
    return m_timer != 0;
}

void CPvConnectAnimation::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timer)
        return;
    // Eight steps for four dots: painting halves the step, so a dot stays lit for two ticks of 120
    // ms and the wave comes round after 960 ms.
    m_frame = (m_frame + 1) % 8;
    update();
}

void CPvConnectAnimation::paintEvent(QPaintEvent*)
{
    // Two handsets with waves between them: the waves run while a phone is
    // connected and stand grey otherwise.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor body = Playing() ? QColor(74, 90, 140) : QColor(150, 150, 150);
    p.setPen(Qt::NoPen);
    p.setBrush(body);
    p.drawRoundedRect(QRectF(3, 6, 8, 16), 2, 2);
    p.drawRoundedRect(QRectF(width() - 11, 6, 8, 16), 2, 2);
    for (int i = 0; i < 4; ++i) {
        // Steps 0 and 1 light the first dot, 2 and 3 the second, 6 and 7 the last.
        const bool lit = Playing() && ((m_frame / 2) % 4) == i;
        p.setBrush(lit ? QColor(60, 170, 90) : QColor(Playing() ? 170 : 200, Playing() ? 200 : 200, 200));
        p.drawEllipse(QPointF(14.5 + i * 3.7, 14), 1.5, 1.5);
    }
}

// ------------------------------------------------------------ the frame

void CMainFrame::SetTiming(const Timing& timing)
{
    // The connect part of the timing is taken once, when a frame is built, so it has to be set
    // before that. The other delays are read anew at each use.
    std::lock_guard lock(TimingLock());
    TimingValue() = timing;
}

CMainFrame::Timing CMainFrame::GetTiming()
{
    std::lock_guard lock(TimingLock());
    // Returns a copy made under the lock, so the caller can read it without holding anything.
    return TimingValue();
}

bool CMainFrame::FlagConnected()
{
    return g_flagConnected.load();
}

bool CMainFrame::Use8182ForModel(MODELID model)
{
    return model == 22 || model == 24 || model == 26 || model == 28;
}

CMainFrame::CMainFrame(CPvDoc& document, QWidget* parent)
    : QMainWindow(parent)
    , m_document(document)
    , m_commands(this)
{
    setObjectName(kWindowClass);
    // Closing only hides the window; the object stays with its owner, and the destructor does the
    // rest of the clean-up.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowIcon(ui::LoadIcon(kMenuId));
    // Pairs with PvDataGlobalClean, the destructor's last step.
    PvDataGlobalInit();

    const Timing timing = GetTiming();
    // The callback holds a bare pointer to the frame, which is why the destructor ends the worker
    // before it takes anything else apart.
    m_worker = std::make_unique<CConnectWorker>([this](const ConnectResult& r) { OnConnectResult(r); },
                                                timing.connect);

    // What the rest of the program reaches the frame through.
    CPvDialog::SetMainFrame(GetSafeHwnd());
    PvDataSetStatusWindow(GetSafeHwnd());
    CPvListView::SetMainWindow(GetSafeHwnd());
    CPvListView::SetCommandSink([this](UINT command) { OnCommand(command); });
    CPvListView::SetCommandRouter(&m_commands);

    // The frame's own commands: the reloads, the exit, the new entry of the view.
    for (UINT id = 40961; id <= 40965; ++id) {
        m_commands.OnCommand(id, [this, id] { OnReload(id); });
        // Greys the reloads in the states where OnReload or TryPendingReload would turn them down
        // anyway: offline, a model without reload, a reload open or waiting.
        m_commands.OnUpdate(id, [this](ui::CCmdUI& cmd) {
            cmd.Enable(ReloadEnabled(IsOnline(), m_modelId) && !m_reloadDlg && m_pendingReload == 0);
        });
    }
    m_commands.OnCommand(ID_APP_EXIT, [this] { CloseFrame(); });
    m_commands.OnCommand(ID_NEW_OF_VIEW, [this] {
        // The call records have 0 in the table, so Ctrl+N does nothing there. The index check
        // comes first because it guards the table access.
        if (m_currentView >= 0 && kNewOfView[m_currentView])
            m_commands.Dispatch(kNewOfView[m_currentView]);
    });
    m_commands.OnUpdate(ID_NEW_OF_VIEW, [this](ui::CCmdUI& cmd) {
        // Takes over the state of the command it stands for, so Ctrl+N is off whenever that view's
        // own new-entry command is.
        cmd.Enable(m_currentView >= 0 && kNewOfView[m_currentView] && m_commands.IsEnabled(kNewOfView[m_currentView]));
    });

    m_sortGroup = new QActionGroup(this);
    // The optional form lets the marked item be unmarked again, so the menu can also show no sort
    // column at all.
    m_sortGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    // Ascending or descending: one of the two.
    auto* order = new QActionGroup(this);
    order->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (UINT id : {ID_SORT_ASCENDING, ID_SORT_DESCENDING}) {
        m_commands.Action(id)->setCheckable(true);
        order->addAction(m_commands.Action(id));
    }
    // The order from here matters: creating the first view binds commands and needs the frame
    // commands to exist, and filling the sort menu looks for it in the menu bar already built.
    m_frameCommands = std::make_unique<CFrameCommands>(*this);
    CreateMenuBar();
    CreateToolBar();
    CreateStatusBar();
    CreateClientWindows();
    ui::LoadAccelerators(kMenuId, *this, m_commands);
    ApplyPrompts();
    // UpdateAll sets the actions first and the gates come after it, because a tool button takes
    // over the enabled state of its default action and would undo the gate.
    ui::RegisterIdleClient(this, [this] {
        m_commands.UpdateAll();
        ApplyToolBarGates();
    });
    resize(980, 640);
    // Posted, not called: opening the port and reading the PC store wait until the constructor is
    // done and messages are being handled.
    PostMessage(GetSafeHwnd(), WM_DELAYINIT, 0, 0);
}

CMainFrame::~CMainFrame()
{
    // The idle step uses the router and the buttons, so it has to stop before they go.
    ui::UnregisterIdleClient(this);
    m_worker.reset();   // joins its thread before the phone library stops
    // These hooks are shared by the whole program and point at this frame; they are cleared so
    // that no view or dialog reaches for it afterwards.
    CPvListView::SetCommandSink(nullptr);
    CPvListView::SetCommandRouter(nullptr);
    CPvListView::SetMainWindow(NULL_HWND);
    PvDataSetStatusWindow(NULL_HWND);
    CPvDialog::SetMainFrame(NULL_HWND);
    // The font handed out in OnDelayInit is a member of the frame, so the pointer to it must not
    // outlive the frame.
    CPvDialog::SetTitleFont(nullptr);
    // Deleted by hand while the command router still exists. Left to Qt, the view would go with
    // the other child widgets, after the frame's members have been destroyed.
    delete m_view;
    m_view = nullptr;
    DestroyTarget();
    PvDataGlobalClean();
}

void CMainFrame::SetCommandBinder(std::function<void(ui::CommandRouter&)> binder)
{
    // The binder takes effect at once for the view shown and is kept, because each new view binds
    // its commands afresh.
    m_binder = std::move(binder);
    BindViewCommands();
}

bool CMainFrame::IsOnline() const
{
    return g_online.load();
}

// ------------------------------------------------------------ creation

void CMainFrame::CreateMenuBar()
{
    // The language change comes here again, so the old menus are emptied before the new ones are
    // loaded.
    menuBar()->clear();
    ui::LoadMenuBar(kMenuId, *menuBar(), m_commands);
    ConnectMenuHover();
}

void CMainFrame::ConnectMenuHover()
{
    // The search goes down into submenus too. UniqueConnection keeps a menu that is already
    // connected from reporting a hover twice.
    for (QMenu* menu : menuBar()->findChildren<QMenu*>())
        connect(menu, &QMenu::hovered, this, &CMainFrame::OnMenuHovered, Qt::UniqueConnection);
}

void CMainFrame::CreateToolBar()
{
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName("toolbar_160");
    m_toolBar->setMovable(false);
    m_toolBar->setIconSize(QSize(24, 24));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    addToolBar(Qt::TopToolBarArea, m_toolBar);
    // Loaded before the loop, which hangs it on the button of command 40961. The frame owns the
    // menu, and the button merely refers to it.
    m_reloadMenu = ui::LoadPopupMenu(kReloadMenuId, 0, m_commands, this);
    for (UINT id : kToolBar) {
        if (id == 0) {
            m_toolBar->addSeparator();
            continue;
        }
        QAction* action = m_commands.Action(id);
        action->setIcon(CommandIcon(id));
        // The prompt in the status bar while the pointer rests on the button.
        connect(action, &QAction::hovered, this, [this, action] { OnMenuHovered(action); });
        // A button of its own, so that hiding it for a view leaves the menu
        // item of the same command alone.
        auto* button = new QToolButton(m_toolBar);
        button->setObjectName(QString("button_%1").arg(id));
        button->setDefaultAction(action);
        button->setIconSize(m_toolBar->iconSize());
        button->setAutoRaise(true);
        if (id == 40961 && m_reloadMenu) {
            button->setMenu(m_reloadMenu.get());
            // The button's face runs the command itself; the arrow beside it opens the menu.
            button->setPopupMode(QToolButton::MenuButtonPopup);
        }
        m_buttons[id] = button;
        // Kept apart from the button because Qt shows or hides a tool bar widget through the
        // action that addWidget returns, not through the widget itself.
        m_buttonActions[id] = m_toolBar->addWidget(button);
    }
    // An empty widget that takes up the free width and so pushes the animation to the right end.
    auto* spacer = new QWidget(m_toolBar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_toolBar->addWidget(spacer);
    m_animation = new CPvConnectAnimation(m_toolBar);
    m_toolBar->addWidget(m_animation);
}

void CMainFrame::CreateStatusBar()
{
    QStatusBar* bar = statusBar();
    m_statusLabel = new QLabel(bar);
    m_statusLabel->setObjectName("pane_0");
    m_statusLabel->setMinimumWidth(40);
    // Ignored keeps a long status text from forcing the window wider.
    m_statusLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    bar->addWidget(m_statusLabel, 1);
    m_connection = new CPvConnectionPane(bar);
    m_connection->setObjectName("pane_2976");
    m_connection->setFixedWidth(kConnectionPaneWidth);
    // The pane's enabled state also serves as a record: OnChangeLocale reads it to decide whether
    // a model name is being shown.
    m_connection->setEnabled(false);
    bar->addPermanentWidget(m_connection);
    m_dateTime = new CPvDateTimePane(bar);
    m_dateTime->setObjectName("pane_2977");
    m_dateTime->setFixedWidth(kDateTimePaneWidth);
    bar->addPermanentWidget(m_dateTime);
    m_statusText = Text(IDS_IDLE);
    m_statusLabel->setText(ui::ToQ(m_statusText));
}

void CMainFrame::CreateClientWindows()
{
    m_mainSplitter = new QSplitter(Qt::Horizontal, this);
    m_mainSplitter->setObjectName("splitter_main");
    m_mainSplitter->setChildrenCollapsible(false);
    m_leftSplitter = new QSplitter(Qt::Vertical, m_mainSplitter);
    m_leftSplitter->setChildrenCollapsible(false);
    m_outBar = new CPvOutBar(m_leftSplitter);
    m_outBar->setMinimumSize(20, 20);
    m_kindBar = new CPvKindBar(m_leftSplitter);
    m_kindBar->Create(m_leftSplitter);
    m_kindBar->setMinimumSize(20, 20);
    m_leftSplitter->addWidget(m_outBar);
    m_leftSplitter->addWidget(m_kindBar);

    m_viewHost = new QWidget(m_mainSplitter);
    m_viewLayout = new QVBoxLayout(m_viewHost);
    m_viewLayout->setContentsMargins(0, 0, 0, 0);
    m_viewLayout->setSpacing(0);
    m_caption = new CPvCaptionBar(m_viewHost);
    m_viewLayout->addWidget(m_caption);
    m_mainSplitter->addWidget(m_leftSplitter);
    m_mainSplitter->addWidget(m_viewHost);
    // When the window grows, the extra width goes to the view and not to the left column.
    m_mainSplitter->setStretchFactor(1, 1);
    setCentralWidget(m_mainSplitter);

    m_kindBar->SetNotifyWindow(GetSafeHwnd());
    m_outBar->SetOwner(GetSafeHwnd());
    UpdateOutlookBar();

    m_defaultView = appsettings::DefaultView();
    // The view comes first: the sort menu, the tool bar, the caption and the kind bar below are
    // all filled from it.
    CreateView(m_defaultView);
    UpdateSortMenu();
    UpdateToolBar();
    UpdateCaption(true, true);
    UpdateKindBar();
}

void CMainFrame::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Sizes are set on the first show only, since before that the layout has not settled; later
    // shows keep what the user has dragged.
    if (m_sized)
        return;
    m_sized = true;
    // The left column 15 % of the width, the out bar 57 % of the height.
    const QSize client = centralWidget()->size();
    // A client area of 980 by 560 gives a left column of 147 beside 833 and an out bar of 319
    // above 241. The 20 matches the minimum size of the bars.
    const int left = std::max(20, client.width() * 15 / 100);
    m_mainSplitter->setSizes({left, std::max(20, client.width() - left)});
    const int top = std::max(20, client.height() * 57 / 100);
    m_leftSplitter->setSizes({top, std::max(20, client.height() - top)});
}

// Builds the view for the index and makes it the current one without touching the previous view;
// SwitchView sees to that one.
void CMainFrame::CreateView(int index)
{
    CPvListView* view = nullptr;
    switch (index) {
    case 1: view = new CSMSView(m_viewHost); break;
    case 2: view = new COrganizerView(m_viewHost); break;
    case 3: view = new CCallRecordsView(m_viewHost); break;
    // Any other index ends up as the phone book, and the index is corrected with it, because
    // m_currentView is later used to look into tables of four.
    default: view = new CPhoneBookView(m_viewHost); index = 0; break;
    }
    view->setFont(font());
    m_viewLayout->addWidget(view, 1);
    m_view = view;
    m_currentView = index;
    // Must follow the two assignments above: the binding works on m_view.
    BindViewCommands();
    view->setFocus();
}

void CMainFrame::BindViewCommands()
{
    if (!m_view)
        return;
    // The order is the rule here: the view binds first, then its unused sort items are cleared,
    // then the frame's commands and the outside binder go on top.
    m_view->BindCommands(m_commands);
    // Sort items of columns the view does not have go to nobody.
    const UINT firstUnused = ID_SORT_COLUMN_BASE + static_cast<UINT>(m_view->Columns().size());
    // With five columns, 0 to 4, the items up to base + 4 are in use and the loop clears base + 5
    // to 41012. The maximum keeps the base id itself out of it when a view reports no columns.
    for (UINT id = std::max<UINT>(firstUnused, ID_SORT_COLUMN_BASE + 1); id <= 41012; ++id) {
        m_commands.OnCommand(id, nullptr);
        m_commands.OnUpdate(id, nullptr);
    }
    // The command table's rules and actions go over the view's own; they
    // reach the view shown through the frame, so they outlive a switch.
    if (m_frameCommands)
        m_frameCommands->Bind(m_commands);
    // Runs last and so has the final word over what was bound before.
    if (m_binder)
        m_binder(m_commands);
}

void CMainFrame::ApplyPrompts()
{
    for (const auto& [id, button] : m_buttons) {
        const QString tip = ToolTipOf(ui::ResText(id));
        // A prompt "Deletes the entry\nDelete" gives the tooltip "Delete". Without a second line
        // the menu text is used, so "&Delete" loses its shortcut mark and reads the same.
        m_commands.Action(id)->setToolTip(tip.isEmpty() ? FirstLine(m_commands.Action(id)->text()).remove('&') : tip);
    }
}

QToolButton* CMainFrame::ToolButton(UINT command) const
{
    const auto it = m_buttons.find(command);
    return it == m_buttons.end() ? nullptr : it->second;
}

// Finds the sort menu by place, not by name: the last item of the third top-level menu. A menu
// resource laid out differently yields null or the wrong menu, so keep that order in each
// language.
QMenu* CMainFrame::SortMenu() const
{
    const QList<QAction*> top = menuBar()->actions();
    if (top.size() < 3 || !top[2]->menu())
        return nullptr;
    const QList<QAction*> items = top[2]->menu()->actions();
    return items.isEmpty() ? nullptr : items.back()->menu();
}

QString CMainFrame::StatusText() const
{
    return m_statusLabel->text();
}

// ------------------------------------------------------------ views and bars

void CMainFrame::SwitchView(int index)
{
    if (index < 0 || index > 3 || !m_view)
        return;
    // Choosing the view already shown drops the selected kind and goes back to -1, none; with none
    // selected there is nothing to do.
    if (index == m_currentView) {
        if (m_view->GetCurrentKind() == -1)
            return;
        {
            // Signals are held back so that clearing the selection does not come back as a choice
            // made by the user.
            const QSignalBlocker quiet(m_kindBar);
            m_kindBar->clearSelection();
            m_kindBar->setCurrentItem(nullptr);
        }
        m_view->SetCurrentKind(-1);
        UpdateCaption(true, true);
        return;
    }
    if (m_view->IsBusy())
        return;   // a loop of the view runs: it must not go under it
    // Painting stops until the new view is filled, so the half-built state does not show. The
    // early returns stand above this line because painting must be turned on again.
    m_viewHost->setUpdatesEnabled(false);
    CPvListView* old = m_view;
    // Saved while the old view is still whole; its columns go with it.
    old->SaveColumns();
    old->hide();
    m_viewLayout->removeWidget(old);
    CreateView(index);
    // It may be the one whose handler runs now: it goes once that is over.
    old->deleteLater();
    // A new view starts without data, so it is filled from the document here.
    UpdateAllViews();
    UpdateSortMenu();
    UpdateToolBar();
    // Posted, so the title and the detail line are read once the work now running has returned to
    // the message loop.
    PostMessage(GetSafeHwnd(), WM_UPDATECAPTION, 1, 1);
    UpdateKindBar();
    m_viewHost->setUpdatesEnabled(true);
}

void CMainFrame::SwitchKind(int kind)
{
    // An unchanged kind stops here, so a repeated message does not reset the view.
    if (!m_view || kind == m_view->GetCurrentKind())
        return;
    if (kind == -1) {
        const QSignalBlocker quiet(m_kindBar);
        m_kindBar->clearSelection();
        m_kindBar->setCurrentItem(nullptr);
    }
    m_view->SetCurrentKind(kind);
    UpdateCaption(true, true);
}

void CMainFrame::UpdateAllViews()
{
    if (m_view)
        m_view->OnUpdate();
}

void CMainFrame::UpdateKindBar()
{
    if (!m_view)
        return;
    m_kindBar->setUpdatesEnabled(false);
    // The bar is rebuilt from nothing, so this serves a switch of view as well as a change of
    // language.
    m_kindBar->DeleteAllItems();
    QList<QPixmap> icons;
    int i = 0;
    for (const PvListKind& k : m_view->Kinds()) {
        // Icons go in as pairs, normal then selected, so kind 2 finds its pictures at 4 and 5. The
        // last argument is the kind's index, which numbers the entries in the order of Kinds().
        icons << ui::LoadIcon(k.icon).pixmap(16, 16) << ui::LoadIcon(k.selectedIcon).pixmap(16, 16);
        m_kindBar->AddItem(ui::ResText(k.textId), 2 * i, 2 * i + 1, i);
        ++i;
    }
    m_kindBar->SetImageList(icons);
    m_kindBar->setUpdatesEnabled(true);
}

void CMainFrame::UpdateOutlookBar()
{
    m_outBar->RemoveAllFolders();
    QList<QPixmap> icons;
    for (UINT id : kViewIds)
        icons << ui::LoadIcon(id).pixmap(32, 32);
    m_outBar->SetImageList(icons);
    const int folder = m_outBar->AddFolder(Doubled(ui::ResText(IDS_KINDS_FOLDER)));
    // The items are added in the order of the view table, because the index of a clicked item goes
    // to SwitchView as it is.
    for (int i = 0; i < 4; ++i)
        m_outBar->InsertItem(folder, i, ui::ResText(kViewIds[i]), i, i);
    m_outBar->SetSelFolder(folder);
}

void CMainFrame::UpdateCaption(bool title, bool detail)
{
    if (!m_view)
        return;
    const int kind = m_view->GetCurrentKind();
    if (title) {
        QString text;
        m_view->GetTitleText(kind, text);
        const QString app = FirstLine(ui::ResText(IDS_MAINFRAME_TITLE));
        // An empty view title leaves the program's name alone, with no dash before it.
        setWindowTitle(text.isEmpty() ? app : text + " - " + app);
    }
    if (detail) {
        QString text;
        m_view->GetDetailText(kind, text);
        m_caption->SetCaption(text, ui::LoadIcon(kViewIds[m_currentView]));
    }
}

void CMainFrame::UpdateSortMenu()
{
    QMenu* sort = SortMenu();
    if (!sort || !m_view)
        return;
    const QList<QAction*> items = sort->actions();
    // The first three items are fixed; what follows belongs to the previous view. The loop walks a
    // copy of the list, so removing while counting does not skip any.
    for (qsizetype i = 3; i < items.size(); ++i)
        sort->removeAction(items[i]);
    const int columns = static_cast<int>(m_view->Columns().size());
    // Column 0 gets no sort item, and 41012 is the last id set aside for columns, so further ones
    // are left out.
    for (int c = 1; c < columns && ID_SORT_COLUMN_BASE + c <= 41012; ++c) {
        QAction* action = m_commands.Action(ID_SORT_COLUMN_BASE + static_cast<UINT>(c));
        // The text comes from the view's header, so it follows both the view and the language.
        action->setText(m_view->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
        // One column at a time: the menu marks it as a choice of one.
        action->setCheckable(true);
        m_sortGroup->addAction(action);
        sort->addAction(action);
    }
}

void CMainFrame::UpdateMenuBar()
{
    CreateMenuBar();
    // Loading the menu bar anew loses the column items, so they have to be added again before the
    // commands are updated.
    UpdateSortMenu();
    ApplyPrompts();
    m_commands.UpdateAll();
}

void CMainFrame::UpdateToolBar()
{
    // Everything is shown again first; otherwise the buttons hidden for the previous view would
    // stay away.
    for (const auto& [id, action] : m_buttonActions)
        action->setVisible(true);
    if (!m_view)
        return;
    for (UINT id : m_view->HiddenCommands()) {
        const auto it = m_buttonActions.find(id);
        if (it != m_buttonActions.end())
            it->second->setVisible(false);
    }
}

// A gated button is off whatever its command says. The gate touches the tool bar button alone, so
// the same command in a menu keeps its own state.
void CMainFrame::ApplyToolBarGates()
{
    for (const auto& [id, button] : m_buttons) {
        const bool gated = std::find(m_gated.begin(), m_gated.end(), id) != m_gated.end();
        button->setEnabled(!gated && m_commands.Action(id)->isEnabled());
    }
}

void CMainFrame::OnMenuHovered(QAction* action)
{
    if (!action || action->menu() || action->isSeparator())
        return;
    // The action carries its command id as data; the prompt is looked up by it.
    const UINT id = action->data().toUInt();
    // Column items take their prompt from the view's header instead of the text resource: base + 2
    // shows the heading of column 2.
    if (id > ID_SORT_COLUMN_BASE && id <= 41012) {
        if (m_view)
            OnSetStatusText(ui::FromQ(
                m_view->model()->headerData(static_cast<int>(id - ID_SORT_COLUMN_BASE), Qt::Horizontal).toString()));
        return;
    }
    const QString prompt = FirstLine(ui::ResText(id));
    if (!prompt.isEmpty())
        OnSetStatusText(ui::FromQ(prompt));
}

// ------------------------------------------------------------ messages

LRESULT CMainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Messages without an answer of their own return 0.
    LRESULT result = 0;
    ui::Guarded([&] {
        switch (message) {
        case WM_DELAYINIT: OnDelayInit(); break;
        case WM_UPDATECAPTION: UpdateCaption(wParam != 0, lParam != 0); break;
        case WM_COMMCONNECT: OnCommConnect(wParam != 0); break;
        case WM_OFFLINE: OnOffline(); break;
        case WM_GETONLINEFLAG: result = IsOnline() ? 1 : 0; break;
        case WM_DIALOGCREATED:
            if (wParam)
                m_dialogs.push_back(reinterpret_cast<CPvDialog*>(wParam));
            break;
        case WM_DIALOGDESTROYED: {
            auto* dialog = reinterpret_cast<CPvDialog*>(wParam);
            // Dialogs enter and leave this list by message, and ForwardToDialogs checks it before
            // each send, so a destroyed dialog has to be taken out here.
            m_dialogs.erase(std::remove(m_dialogs.begin(), m_dialogs.end(), dialog), m_dialogs.end());
            break;
        }
        case WM_CHANGECOMMPORT: OnChangeCommPort(static_cast<int>(wParam)); break;
        case WM_CHANGECOMMSPEED: OnChangeCommSpeed(static_cast<int>(wParam)); break;
        case WM_CHANGELOCALE: OnChangeLocale(wParam, lParam); break;
        case WM_SETSTATUSTEXT:
            // The text is copied during the call, so the sender may free its buffer once
            // SendMessage returns.
            OnSetStatusText(wParam ? std::string(reinterpret_cast<const char*>(wParam)) : std::string());
            result = 1;
            break;
        // The way through the signed type brings a kind of -1 back as -1.
        case WM_KINDBARSELCHANGED: SwitchKind(static_cast<int>(static_cast<LPARAM>(wParam))); break;
        case XTWM_OUTBAR_NOTIFY:
            OnOutBarNotify(wParam, lParam);
            result = 1;
            break;
        case WM_TIMER: OnTimer(wParam); break;
        // The low word is the command id; in WM_COMMAND the high word can carry a notification
        // code.
        case WM_COMMAND: OnCommand(static_cast<UINT>(wParam & 0xFFFF)); break;
        default: break;
        }
    });
    return result;
}

void CMainFrame::OnCommand(UINT id)
{
    // While a reload reads the phone nothing else may touch the lists.
    if (m_reloadDlg || m_quitting)
        return;
    m_commands.Dispatch(id);
}

void CMainFrame::OnOutBarNotify(WPARAM what, LPARAM info)
{
    if (what != OBN_XT_ITEMCLICK || !info)
        return;
    const auto* record = reinterpret_cast<const XT_OUTBAR_INFO*>(info);
    // Clicks in the out bar do not pass through OnCommand, so they need this check of their own
    // against switching views during a reload.
    if (m_reloadDlg)
        return;
    SwitchView(record->nIndex);
}

void CMainFrame::OnDelayInit()
{
    m_titleFont = ui::MakeFont("MS Shell Dlg", 20, 700);
    CPvDialog::SetTitleFont(&m_titleFont);
    // The result is not looked at: without a port the PC's own data is still loaded and shown.
    CommOpen();
    CQuietLoad quiet;
    try {
        m_document.Reload(static_cast<PVDATATYPE>(511), STORAGE_PC, quiet);
    } catch (const _gsm_error&) {
        // The PC store reports its own failures to the user.
    }
    // Also runs after a failed load, so the view shows whatever the document holds by then.
    UpdateAllViews();
}

bool CMainFrame::CommOpen()
{
    const int port = appsettings::CommPort();
    const int speed = appsettings::CommSpeed();
    // Port number and speed are set before the port is opened with them.
    CommSetPortNum(static_cast<BYTE>(port));
    CommChangeSettings(static_cast<DWORD>(speed), 0, 8, 0);
    if (CommOpenPort(GetSafeHwnd()))
        return true;
    ::MessageBox(GetSafeHwnd(), Text(IDS_PORT_NOT_OPENED), Text(IDS_KINDS_FOLDER), MB_OK | MB_ICONWARNING);
    return false;
}

void CMainFrame::OnCommConnect(bool up)
{
    if (up) {
        // Set before the worker is told, because an online result is dropped while this flag is
        // down.
        g_flagConnected = true;
        m_worker->LineUp();
        return;
    }
    // Lowered first: an online step still held will find the flag down and do nothing.
    g_flagConnected = false;
    m_worker->LineDown();
    SendMessage(GetSafeHwnd(), WM_OFFLINE, 0, 0);
}

void CMainFrame::OnConnectResult(const ConnectResult& result)
{
    switch (result.kind) {
    case ConnectResult::Online: {
        // Set when the first reload is to be left out even though automatic loading is on.
        bool skip = false;
        // The phone did not give its name yet. The frame goes online all the same, and the timer
        // asks again until a ModelName result brings one.
        if (result.modelName.empty()) {
            SetTimer(GetSafeHwnd(), kModelPollTimer, static_cast<UINT>(GetTiming().modelPollMs));
            m_modelPoll = true;
        }
        if (result.simNotReady && appsettings::AutoLoad()) {
            std::string text = Text(IDS_SIM_NOT_READY);
            if (text.empty())
                text = "SIM is not initialized.\nRetry later.";
            ::MessageBox(GetSafeHwnd(), text, Text(IDS_KINDS_FOLDER), MB_OK | MB_ICONINFORMATION);
            skip = true;
            // The line may have gone while the notice was open.
            if (!g_flagConnected || m_worker->Generation() != result.generation) {
                // The poll may have been started a few lines above for this connection, which no
                // longer exists.
                KillTimer(GetSafeHwnd(), kModelPollTimer);
                m_modelPoll = false;
                return;
            }
        }
        // Copied, because the step may be held and run after the result has gone.
        const unsigned generation = result.generation;
        const std::string name = result.modelName;
        const MODELID model = result.modelId;
        WhenQuiet([this, generation, name, model, skip] {
            // Checked again when the step really runs: the line may have dropped, or dropped and
            // come back with a new generation, which brings its own result.
            if (!g_flagConnected || m_worker->Generation() != generation)
                return;
            OnOnline(name, model, skip);
        });
        break;
    }
    case ConnectResult::LinkLost: {
        // The phone answered as if no SIM were in, or the link broke in the
        // first exchanges: the port closes here, the frame goes offline, the
        // user hears of it once, and the port opens again a while later so a
        // phone plugged in again is found.
        CommClosePort();
        // The flag goes down before the offline message, as in OnCommConnect.
        g_flagConnected = false;
        m_worker->LineDown();
        SendMessage(GetSafeHwnd(), WM_OFFLINE, 0, 0);
        // Told once per failure streak: the reopening below may fail the same way again and again,
        // and OnOnline clears the mark.
        if (!m_linkLostTold) {
            m_linkLostTold = true;
            ::MessageBox(GetSafeHwnd(), Text(IDS_PHONE_NOT_READY), Text(IDS_KINDS_FOLDER), MB_OK | MB_ICONWARNING);
        }
        QTimer::singleShot(GetTiming().reopenMs, this, [this] {
            // By then the program may be closing or the line may be up again; both make the
            // reopening pointless.
            if (!m_quitting && !g_flagConnected)
                CommOpenPort(GetSafeHwnd());
        });
        break;
    }
    case ConnectResult::ModelName:
        // A name that arrives after the poll has ended is ignored, and an empty one leaves the
        // poll running.
        if (!m_modelPoll || result.modelName.empty())
            break;
        m_modelName = result.modelName;
        ShowModelName(result.modelName);
        KillTimer(GetSafeHwnd(), kModelPollTimer);
        m_modelPoll = false;
        // A name without a known model id keeps the id found earlier.
        if (result.modelId != MODELID_NONE)
            m_modelId = result.modelId;
        ApplyUse8182(m_modelId, false);
        break;
    case ConnectResult::PhoneInfo:
        // An answer that comes after going offline must not bring phone values back.
        if (!IsOnline())
            break;
        CSettings::Instance().SetInt(appsettings::kInformationSection, appsettings::kImageWidth,
                                     static_cast<int>(result.phoneInfo.imageWidth));
        SetPhoneValues({true, static_cast<int>(result.phoneInfo.dateFormat), m_modelId});
        UpdateAllViews();
        break;
    }
}

void CMainFrame::ShowModelName(const std::string& name)
{
    // An empty name shows the text for an unknown model, while m_modelName keeps the name as
    // received.
    m_connection->SetModelName(name.empty() ? ui::ResText(IDS_MODEL_UNKNOWN) : ui::ToQ(name));
    m_connection->update();
}

void CMainFrame::ApplyUse8182(MODELID model, bool write)
{
    m_use8182 = Use8182ForModel(model);
    PVLIB_StrCalcUse8182(m_use8182);
    // The setting is written when going online; a model name that comes later changes the running
    // program only.
    if (write)
        CSettings::Instance().SetInt(appsettings::kSettingsSection, appsettings::kUse8182, m_use8182 ? 1 : 0);
}

void CMainFrame::OnOnline(const std::string& modelName, MODELID model, bool skipAutoReload)
{
    m_linkLostTold = false;
    // 1. The buttons the model has no use for.
    m_modelId = model;
    m_modelName = modelName;
    // Gating switches off tool bar buttons by command id: 41023 for models 1 and 2, 41021 and
    // 41020 for the rest.
    if (model == 1 || model == 2)
        m_gated = {41023};
    else
        m_gated = {41021, 41020};
    // 2.
    ApplyUse8182(model, true);
    // 3.
    m_connection->setEnabled(true);
    m_animation->Play(true);
    ShowModelName(modelName);
    // 4.
    CPvDialog::SetModelName(modelName);
    // The flags go up before the document and the open dialogs are told, so whoever asks in answer
    // to the news already finds the program online.
    g_online = true;
    CPvDialog::SetOnlineFlag(true);
    SetCommOnline(true);
    // Date format 2 stands in until the PhoneInfo result brings the phone's own.
    SetPhoneValues({true, 2, model});
    // 5. The phone's information comes from the worker once asked.
    CSettings::Instance().SetString(appsettings::kInformationSection, appsettings::kModel, modelName);
    // Must come after g_online is set, since a PhoneInfo result is dropped while the frame counts
    // as offline.
    m_worker->ReadPhoneInfo();
    // 6.
    m_document.Online();
    // 7.
    ForwardToDialogs(WM_ONLINE, reinterpret_cast<WPARAM>(modelName.c_str()), 0);
    // Applied at once, without waiting for the next idle step.
    ApplyToolBarGates();
    // 8.
    if (!skipAutoReload && appsettings::AutoLoad())
        PostMessage(GetSafeHwnd(), WM_COMMAND, 40961, 0);
}

// Does at once what only concerns display and dialogs and leaves the data to OnOfflineTail. Until
// that has run, IsOnline still answers true. There is no check for having been online, so a port
// change while offline comes through here as well.
void CMainFrame::OnOffline()
{
    // 1.
    m_connection->setEnabled(false);
    m_connection->update();
    m_animation->Play(false);
    CPvDialog::SetModelName("");
    // Without a line there is nobody to ask for the model name.
    KillTimer(GetSafeHwnd(), kModelPollTimer);
    m_modelPoll = false;
    if (m_pendingReload != 0) {
        // A reload that waited for a modal window will not come.
        m_pendingReload = 0;
        ForwardToDialogs(WM_POPUPRELOADDLG, 0, 0);
    }
    // 2.
    if (m_reloadDlg && m_reloadDlg->HasWindow())
        SendMessage(m_reloadDlg->GetSafeHwnd(), WM_OFFLINE, 0, 0);
    // 3.
    ForwardToDialogs(WM_OFFLINE, 0, 0);
    // 4. and 5. once no reload worker and no loop of the view runs any more,
    // so that nothing frees an item under them.
    WhenQuiet([this] { OnOfflineTail(); });
}

void CMainFrame::OnOfflineTail()
{
    // The phone's entries go first and the view refills straight after, so it does not go on
    // showing rows the document has dropped.
    m_document.ClearPhoneData();
    UpdateAllViews();
    m_document.Offline();
    g_online = false;
    CPvDialog::SetOnlineFlag(false);
    SetCommOnline(false);
    PVLIB_StrCalcUse8182(false);
    m_use8182 = false;
    m_gated.clear();
    m_modelId = MODELID_NONE;
    // An empty set of values marks the phone as gone.
    SetPhoneValues({});
    UpdateCaption(true, true);
    m_commands.UpdateAll();
    // The gates were emptied above, so the buttons now follow their commands alone.
    ApplyToolBarGates();
}

void CMainFrame::ForwardToDialogs(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Works on a copy, because a dialog may close on the message and change the list meanwhile.
    // Each one is looked up in the real list again before it is used, and the newest gets the
    // message first.
    const std::vector<CPvDialog*> dialogs = m_dialogs;
    for (auto it = dialogs.rbegin(); it != dialogs.rend(); ++it) {
        if (std::find(m_dialogs.begin(), m_dialogs.end(), *it) == m_dialogs.end())
            continue;
        const HWND window = (*it)->GetSafeHwnd();
        if (window)
            SendMessage(window, message, wParam, lParam);
    }
}

bool CMainFrame::Quiet() const
{
    return !m_reloadDlg && !CReloadDlg::AnyWorkerRunning() && !(m_view && m_view->IsBusy());
}

void CMainFrame::WhenQuiet(std::function<void()> step)
{
    // Runs at once only if nothing is waiting. Otherwise an online step could overtake the held
    // end of the offline before it and have its data cleared afterwards.
    if (m_held.empty() && Quiet()) {
        step();
        return;
    }
    m_held.push_back(std::move(step));
    RunHeldSteps();
}

void CMainFrame::RunHeldSteps()
{
    while (!m_held.empty() && Quiet()) {
        // Taken out of the queue before it runs, because the step may come back here and would
        // otherwise find itself again. Quiet is asked anew each time, as a step can start
        // something.
        auto step = std::move(m_held.front());
        m_held.pop_front();
        step();
    }
    // One poll at a time: further calls while it is pending add no second timer.
    if (m_held.empty() || m_heldPollQueued)
        return;
    m_heldPollQueued = true;
    QTimer::singleShot(GetTiming().quietPollMs, this, [this] {
        m_heldPollQueued = false;
        if (!m_quitting)
            RunHeldSteps();
    });
}

void CMainFrame::OnChangeCommPort(int port)
{
    // The old connection is taken down like a lost line, and the new number is set only after the
    // port has been closed.
    g_flagConnected = false;
    m_worker->LineDown();
    SendMessage(GetSafeHwnd(), WM_OFFLINE, 0, 0);
    CommClosePort();
    CommSetPortNum(static_cast<BYTE>(port));
    if (!CommOpenPort(GetSafeHwnd()))
        ::MessageBox(GetSafeHwnd(), Text(IDS_PORT_NOT_OPENED), Text(IDS_KINDS_FOLDER), MB_OK | MB_ICONWARNING);
}

void CMainFrame::OnChangeCommSpeed(int speed)
{
    CommChangeSettings(static_cast<DWORD>(speed), 0, 8, 0);
}

void CMainFrame::OnChangeLocale(WPARAM lcidParam, LPARAM old)
{
    const int lcid = static_cast<int>(lcidParam);
    const std::string folder = LanguageFolder(appsettings::Path());
    auto library = CResourceLibrary::Load(LanguageLibraryPath(folder, lcid));
    // The library is loaded before anything is changed, so a failure leaves the old language fully
    // in place.
    if (!library) {
        ::MessageBox(GetSafeHwnd(), Text(IDS_LANGUAGE_NOT_LOADED), Text(IDS_KINDS_FOLDER), MB_OK | MB_ICONWARNING);
        return;
    }
    appsettings::SetPath(folder);
    // The locale and the library change before any text is read again; everything refilled below
    // draws on them.
    SetThreadLocale(lcid);
    // The old library goes once nothing holds it; every text shown is a copy.
    SetCurrentResourceLibrary(std::move(library));
    UpdateMenuBar();
    if (m_reloadMenu) {
        auto menu = ui::LoadPopupMenu(kReloadMenuId, 0, m_commands, this);
        if (menu) {
            // The button gets the new menu before the assignment destroys the old one. If loading
            // fails, the old menu stays.
            m_buttons[40961]->setMenu(menu.get());
            m_reloadMenu = std::move(menu);
        }
    }
    UpdateOutlookBar();
    if (m_view)
        SendMessage(m_view->GetSafeHwnd(), WM_CHANGELOCALE, lcidParam, old);
    // Filled a second time, now that the view has had the message, because the item texts come
    // from its headers.
    UpdateSortMenu();
    UpdateKindBar();
    UpdateCaption(true, true);
    // Enabled means a phone is shown; the text for an unknown model has to appear in the new
    // language.
    if (m_connection->isEnabled())
        ShowModelName(m_modelName);
    appsettings::SetLcid(lcid);
    m_dateTime->SetLocale(LocaleDates::OfLanguage(lcid));
    OnSetStatusText(Text(IDS_IDLE));
    update();
    statusBar()->update();
    m_outBar->update();
    m_kindBar->update();
    m_connection->update();
}

void CMainFrame::OnSetStatusText(const std::string& text)
{
    m_statusText = text;
    // Started afresh so that a new text gets its full time instead of what the previous one had
    // left.
    KillTimer(GetSafeHwnd(), kStatusTimer);
    SetTimer(GetSafeHwnd(), kStatusTimer, static_cast<UINT>(GetTiming().statusMs));
    m_statusLabel->setText(ui::ToQ(m_statusText));
}

void CMainFrame::OnTimer(uintptr_t id)
{
    if (id == kStatusTimer) {
        // Puts the idle text back by the same way, which starts the timer again too.
        OnSetStatusText(Text(IDS_IDLE));
    } else if (id == kModelPollTimer) {
        // The timer can run before the held online step has; asking for the name waits until then.
        if (IsOnline())
            m_worker->PollModelName();
    }
}

// ------------------------------------------------------------ reload

void CMainFrame::OnReload(UINT id)
{
    if (!FindReloadCommand(id) || m_reloadDlg || m_pendingReload)
        return;
    // Set before the dialogs are told, so a second request that arrives while they answer is
    // ignored.
    m_pendingReload = id;
    // Dialogs that close for a reload do so now; their modal loops unwind
    // once this handler has returned, and the reload starts after them.
    ForwardToDialogs(WM_POPUPRELOADDLG, 1, 0);
    TryPendingReload();
}

void CMainFrame::TryPendingReload()
{
    if (m_pendingReload == 0 || m_quitting)
        return;
    // A held step means the online state is about to change, even if IsOnline still says yes. The
    // reload is then given up, and the dialogs are told so with 0.
    if (!IsOnline() || !ReloadEnabled(true, m_modelId) || !m_held.empty()) {
        m_pendingReload = 0;
        ForwardToDialogs(WM_POPUPRELOADDLG, 0, 0);
        return;
    }
    // A modal window (one that closes for the reload, a message box) or a
    // loop of the view is waited for; a worker of an earlier reload still
    // winding down is waited for by the new dialog itself.
    if (QApplication::activeModalWidget() || (m_view && m_view->IsBusy())) {
        // Keeps a single retry under way; the retry goes through all the checks again, as the
        // phone may be gone by then.
        if (!m_pendingReloadQueued) {
            m_pendingReloadQueued = true;
            QTimer::singleShot(GetTiming().quietPollMs, this, [this] {
                m_pendingReloadQueued = false;
                TryPendingReload();
            });
        }
        return;
    }
    const UINT id = m_pendingReload;
    // Cleared before the run; from here m_reloadDlg is what keeps a second reload out.
    m_pendingReload = 0;
    RunReload(id);
}

void CMainFrame::RunReload(UINT id)
{
    // Not null, because OnReload accepts only ids that this lookup finds.
    const ReloadCommand* command = FindReloadCommand(id);
    // 1. The rows of the kinds read go at once.
    const int targetView = command->view < 0 ? m_defaultView : command->view;
    // Command 40961 empties the list whichever view is shown; the others do so only if their own
    // view is up.
    if (m_view && (id == 40961 || command->view == m_currentView))
        m_view->Model().Fill({});
    // 2. was sent when the reload was asked for.
    // 3.
    {
        CReloadDlg dialog(command->kinds, this);
        // Set while the dialog's loop runs, because messages still reach the frame then: commands
        // are refused, and an offline is passed on to the dialog. Cleared before the dialog, a
        // local object, goes out of scope.
        m_reloadDlg = &dialog;
        dialog.DoModal();
        m_reloadDlg = nullptr;
    }
    // 4.
    ForwardToDialogs(WM_POPUPRELOADDLG, 0, 0);
    // The program may have been closed during the dialog's loop; Quit has then done the work, and
    // the views are left alone.
    if (m_quitting)
        return;
    // 5.
    SwitchView(targetView < 0 ? 0 : targetView);
    // Needed even without a switch: SwitchView does not refill a view that is already shown.
    UpdateAllViews();
    UpdateCaption(true, true);
    // Steps held back during the dialog get their turn now and need not wait for the next poll.
    RunHeldSteps();
}

// ------------------------------------------------------------ quit

void CMainFrame::CloseFrame()
{
    // Goes through closeEvent, so the exit command and the window's own close button end in the
    // same Quit.
    close();
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    Quit();
    QMainWindow::closeEvent(event);
}

void CMainFrame::Quit()
{
    // A second close finds the work done and leaves it at that.
    if (m_quitting)
        return;
    // Comes first: delayed reopenings, reload retries and held steps look at it and stop.
    m_quitting = true;
    m_pendingReload = 0;
    // The reload threads are joined before the port is closed, so none of them is still reading
    // through it.
    CReloadDlg::CancelAndJoinAll();
    if (m_view)
        m_view->SaveColumns();
    g_flagConnected = false;
    m_worker->LineDown();
    KillTimer(GetSafeHwnd(), kModelPollTimer);
    KillTimer(GetSafeHwnd(), kStatusTimer);
    CommClosePort();
    // Lowered directly, because quitting does not go through OnOffline and its tail.
    g_online = false;
    SetCommOnline(false);
}
