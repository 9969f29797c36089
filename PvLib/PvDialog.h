#pragma once
// The base of the system's dialogs: one look and one behaviour. The dialog draws
// its own frame (a title band with its close button and, for most dialogs, a
// header band with an icon, the title and up to three description lines), its
// standard buttons are drawn in the system's style, and it follows the phone's
// online state: it registers with the main frame while its window exists, and
// the frame tells it when the phone comes and goes and asks it to close before
// a modal reload.
#include "PvLib/PvButtonEx.h"
#include "PvLib/PvLibApi.h"
#include "PvLib/StatusTextMessage.h"

#include "Platform/Ui/Dialog.h"

#include <QColor>
#include <QFont>

#include <array>
#include <string>
#include <vector>

// The messages between the frame and its dialogs.
constexpr UINT WM_ONLINE = 0x504;           // frame to dialog: the phone is online
constexpr UINT WM_OFFLINE = 0x505;          // frame to dialog: the phone went away
constexpr UINT WM_GETONLINEFLAG = 0x506;    // dialog to frame: non-zero while online
constexpr UINT WM_DIALOGCREATED = 0x507;    // dialog to frame: wParam the CPvDialog*
constexpr UINT WM_DIALOGDESTROYED = 0x508;  // dialog to frame: wParam the CPvDialog*
constexpr UINT WM_POPUPRELOADDLG = 0x509;   // frame to dialog: wParam non-zero, close for a reload

// The close button's looks, the cells of its bitmap.
enum _BUTTONSTATE { BS_NORMAL = 0, BS_PRESSED = 1, BS_HOT = 2 };

class PVLIB_API CPvDialog : public ui::CDialog {
public:
    // With a header band (icon `headerIcon`) and the close button.
    CPvDialog(UINT templateId, UINT headerIcon, QWidget* parent = nullptr);
    // Without a header band.
    CPvDialog(UINT templateId, QWidget* parent = nullptr, bool closeButton = true);
    ~CPvDialog() override;

    // What the main window sets for all dialogs.
    static const QFont* SetTitleFont(const QFont* font);
    static void SetMainFrame(HWND frame);
    static void SetModelName(const std::string& name);
    static void SetOnlineFlag(bool online);
    static const std::string& GetModelName();

    // A box owned by the dialog with the caption of the system's boxes.
    int MessageBox(const std::string& text, UINT type = MB_OK);
    int MessageBox(UINT textId, UINT type = MB_OK);
    // A text for the frame's status bar; nothing without a live frame.
    void StatusMessage(const std::string& text);
    void StatusMessage(UINT textId);
    // For long loops in a dialog: lets the pending paints and messages through
    // (input waits); FALSE once the program is quitting.
    BOOL PeekAndPump();

    bool IsOnline() const { return m_fOnline; }
    bool HasHeaderBand() const { return m_nHeaderIcon != 0; }
    _BUTTONSTATE CloseState() const { return m_closeState; }
    bool ClosePressed() const { return m_bClosePressed; }
    // The close button in the dialog's own coordinates.
    QRect CloseButtonRect() const;

    // The frame's colours.
    static constexpr QColor kFace{239, 235, 247};
    static constexpr QColor kOuterLight{176, 179, 255};
    static constexpr QColor kOuterDark{68, 69, 99};
    static constexpr QColor kBand{148, 150, 214};
    static constexpr QColor kButtonHot{200, 200, 220};
    static constexpr QColor kButtonNormal{200, 200, 250};

    // The description lines of a text: at most three, split at "\n", ending at
    // the first empty one.
    static std::vector<std::string> DescriptionLines(const std::string& text);
    // Where each line goes, first line first: right- and bottom-aligned in the
    // area from `left` to `right` ending at y = `bottom`, each as high as
    // `lineHeights[i]`, the last line lowest.
    static std::vector<QRect> DescriptionRects(const std::vector<int>& lineHeights, int left, int right, int bottom);

protected:
    virtual void Online() {}
    virtual void Offline() {}

    int OnCreate() override;
    BOOL OnInitDialog() override;
    void DoDataExchange(ui::CDataExchange* pDX) override;
    void OnDestroy() override;
    void OnKickIdle() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    QSize MinimumWindowSize() const override;

    // The five standard buttons.
    std::array<CPvButtonEx, 5> m_buttons;
    UINT m_nHeaderIcon;
    bool m_bCloseButton;
    bool m_bClosePressed = false;
    _BUTTONSTATE m_closeState = BS_NORMAL;
    bool m_fOnline;
    // Where the pointer was last seen by the dialog itself: the close button
    // sits in the frame, with no control beside it, so moving off it is always
    // a move over the dialog or out of it. (The pointer's screen position is
    // not known on every display.)
    bool m_pointerInClose = false;

    static const QFont* m_pFontTitle;
    static HWND m_pMainWnd;
    static std::string m_strModelName;
    static bool m_fOnlineStatic;

private:
    void SetUp();
    void DrawCloseButton(_BUTTONSTATE state);
    void DrawFrame(QPainter& painter);
    QFont TitleFont() const;
};
