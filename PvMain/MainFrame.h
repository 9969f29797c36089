#pragma once
// The program's main window: the menu bar, the toolbar with the connection
// animation, the status bar with its text, connection and date-time panes, the
// out bar and the kind bar on the left, the caption bar over the active list
// view on the right. It opens the port at start, goes online and offline as the
// phone comes and goes (the connect worker does the phone's first exchanges off
// the GUI thread), keeps the list of open dialogs and tells them, shows status
// texts, runs the reloads, and carries out the language, port and speed changes
// of the setup dialog.
#include "PvMain/ConnectWorker.h"
#include "PvMain/FrameHost.h"
#include "PvMain/PvMainApi.h"

#include "Platform/Ui/Commands.h"
#include "Platform/Win/Window.h"

#include <QFont>
#include <QMainWindow>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CFrameCommands;
class CPvConnectionPane;
class CPvDateTimePane;
class CPvDialog;
class CPvKindBar;
class CPvListView;
class CPvOutBar;
class CReloadDlg;
class QActionGroup;
class QLabel;
class QMenu;
class QSplitter;
class QToolBar;
class QToolButton;
class QVBoxLayout;

// The frame's own messages (the dialogs' are in PvLib/PvDialog.h, the setup
// dialog's in FrameMessages.h).
constexpr UINT WM_DELAYINIT = 0x501;

// Command ids of the frame's own beside the command table's.
constexpr UINT ID_APP_EXIT = 57665;
constexpr UINT ID_NEW_OF_VIEW = 41029;   // Ctrl+N: the new entry of the view shown

// The caption bar over the list: the view's icon and its detail line.
class PVMAIN_API CPvCaptionBar : public QWidget {
    Q_OBJECT
public:
    explicit CPvCaptionBar(QWidget* parent = nullptr);
    void SetCaption(const QString& text, const QIcon& icon);
    QString Text() const { return m_text; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QIcon m_icon;
};

// The connection animation: turns while the phone is online.
class PVMAIN_API CPvConnectAnimation : public QWidget {
    Q_OBJECT
public:
    explicit CPvConnectAnimation(QWidget* parent = nullptr);
    void Play(bool on);
    bool Playing() const;
    QSize sizeHint() const override { return {40, 28}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    int m_timer = 0;
    int m_frame = 0;
};

class PVMAIN_API CMainFrame : public QMainWindow, public CWindowTarget, public IFrameHost {
    Q_OBJECT
public:
    // The window class the single-instance test of old looked for; the
    // window's object name.
    static constexpr const char* kWindowClass = "Tolvane_Palvio_Mainframe";
    static constexpr UINT kMenuId = 160;
    static constexpr UINT kReloadMenuId = 12549;
    static constexpr uintptr_t kStatusTimer = 2;
    static constexpr uintptr_t kModelPollTimer = 3;

    // The waits of the frame; tests make them short.
    struct Timing {
        int statusMs = 5000;       // a status text stays this long
        int modelPollMs = 4000;    // the model name is asked again
        int quietPollMs = 20;      // a held reload or offline step looks again
        int reopenMs = 5000;       // the port is opened again after a lost link
        CConnectWorker::Timing connect{};
    };
    static void SetTiming(const Timing& timing);
    static Timing GetTiming();

    // The view table: view id (text, out-bar icon, caption icon) by row.
    static constexpr UINT kViewIds[4] = {161, 162, 163, 168};
    // The phones whose SIM names take the 0x81/0x82 forms.
    static bool Use8182ForModel(MODELID model);

    explicit CMainFrame(CPvDoc& document, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // IFrameHost.
    CPvListView* ActiveView() override { return m_view; }
    int CurrentView() const override { return m_currentView; }
    int GetDefaultView() const override { return m_defaultView; }
    void SetDefaultView(int index) override { m_defaultView = index; }
    void SwitchView(int index) override;
    void UpdateAllViews() override;
    CPvDoc& Document() override { return m_document; }
    HWND MainWindow() const override { return GetSafeHwnd(); }
    QWidget* Window() override { return this; }
    bool IsOnline() const override;
    MODELID ModelId() const override { return m_modelId; }
    void CloseFrame() override;

    void SwitchKind(int kind);
    void UpdateCaption(bool title, bool detail);
    void UpdateKindBar();
    void UpdateSortMenu();
    void UpdateMenuBar();
    void UpdateOutlookBar();
    void UpdateToolBar();
    // Opens the port with the saved number and speed; box 28952 when it fails.
    bool CommOpen();

    // Set while the line is up (the connect worker's runs are current).
    static bool FlagConnected();

    ui::CommandRouter& Commands() { return m_commands; }
    // Called after every (re)binding of the view's commands, after the
    // command table's own binding (which goes over the view's).
    void SetCommandBinder(std::function<void(ui::CommandRouter&)> binder);
    CFrameCommands& FrameCommands() { return *m_frameCommands; }

    // What the user sees, for tests and screenshots.
    QString StatusText() const;
    CPvConnectionPane* ConnectionPane() const { return m_connection; }
    CPvDateTimePane* DateTimePane() const { return m_dateTime; }
    CPvOutBar* OutBar() const { return m_outBar; }
    CPvKindBar* KindBar() const { return m_kindBar; }
    CPvCaptionBar* CaptionBar() const { return m_caption; }
    CPvConnectAnimation* Animation() const { return m_animation; }
    QToolBar* ToolBar() const { return m_toolBar; }
    QToolButton* ToolButton(UINT command) const;
    QMenu* SortMenu() const;
    const std::vector<CPvDialog*>& Dialogs() const { return m_dialogs; }
    bool Use8182() const { return m_use8182; }
    bool ModelPollRunning() const { return m_modelPoll; }
    bool ReloadRunning() const { return m_reloadDlg != nullptr; }
    // A reload waits for a modal window or a busy view.
    bool ReloadPending() const { return m_pendingReload != 0; }
    // Steps held until no reload and no view's loop runs.
    bool HeldSteps() const { return !m_held.empty(); }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Creation, in the order of the window's making.
    void CreateMenuBar();
    void CreateToolBar();
    void CreateStatusBar();
    void CreateClientWindows();
    void CreateView(int index);
    void BindViewCommands();
    void ApplyPrompts();
    void ConnectMenuHover();
    void ApplyToolBarGates();

    // The message handlers.
    void OnDelayInit();
    void OnCommConnect(bool up);
    void OnConnectResult(const ConnectResult& result);
    void OnOnline(const std::string& modelName, MODELID model, bool skipAutoReload);
    void OnOffline();
    void OnOfflineTail();
    void OnChangeCommPort(int port);
    void OnChangeCommSpeed(int speed);
    void OnChangeLocale(WPARAM lcid, LPARAM old);
    void OnSetStatusText(const std::string& text);
    void OnTimer(uintptr_t id);
    void OnMenuHovered(QAction* action);
    void OnOutBarNotify(WPARAM what, LPARAM info);
    void OnCommand(UINT id);
    void OnReload(UINT id);
    void TryPendingReload();
    void RunReload(UINT id);
    void ApplyUse8182(MODELID model, bool write);
    void ShowModelName(const std::string& name);
    // The message to every open dialog, last registered first; a dialog that
    // went meanwhile is left out.
    void ForwardToDialogs(UINT message, WPARAM wParam, LPARAM lParam);
    // Runs `step` now when no reload and no view's loop runs and nothing is
    // held before it, else once they have ended, in order.
    void WhenQuiet(std::function<void()> step);
    bool Quiet() const;
    void RunHeldSteps();
    void Quit();

    CPvDoc& m_document;
    ui::CommandRouter m_commands;
    std::unique_ptr<CFrameCommands> m_frameCommands;
    std::function<void(ui::CommandRouter&)> m_binder;

    QToolBar* m_toolBar = nullptr;
    std::map<UINT, QToolButton*> m_buttons;
    std::map<UINT, QAction*> m_buttonActions;   // the toolbar's own action of each button
    std::vector<UINT> m_gated;                  // buttons disabled for the model
    std::unique_ptr<QMenu> m_reloadMenu;
    QActionGroup* m_sortGroup = nullptr;
    CPvConnectAnimation* m_animation = nullptr;
    QLabel* m_statusLabel = nullptr;
    CPvConnectionPane* m_connection = nullptr;
    CPvDateTimePane* m_dateTime = nullptr;
    QSplitter* m_mainSplitter = nullptr;
    QSplitter* m_leftSplitter = nullptr;
    CPvOutBar* m_outBar = nullptr;
    CPvKindBar* m_kindBar = nullptr;
    CPvCaptionBar* m_caption = nullptr;
    QWidget* m_viewHost = nullptr;
    QVBoxLayout* m_viewLayout = nullptr;
    CPvListView* m_view = nullptr;
    bool m_sized = false;

    QFont m_titleFont;
    std::vector<CPvDialog*> m_dialogs;
    int m_currentView = -1;
    int m_defaultView = -1;
    CReloadDlg* m_reloadDlg = nullptr;   // while the reload dialog runs
    UINT m_pendingReload = 0;
    bool m_pendingReloadQueued = false;

    std::string m_statusText;
    std::unique_ptr<CConnectWorker> m_worker;
    MODELID m_modelId = MODELID_NONE;
    std::string m_modelName;
    bool m_use8182 = false;
    bool m_modelPoll = false;
    bool m_linkLostTold = false;
    bool m_quitting = false;
    std::deque<std::function<void()>> m_held;
    bool m_heldPollQueued = false;
};
