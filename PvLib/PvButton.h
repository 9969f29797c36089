#pragma once
// The system's push button: drawn by itself in colours for its normal, hot and
// focused looks, with an image (icon, or bitmap with a transparent colour)
// beside its caption, a tooltip, and optionally a popup menu or a web address
// it opens when clicked. It stands in for a template's push button or check
// box (CDialog::SubclassDlgItem).
#include "PvLib/PvLibApi.h"
#include "Platform/Ui/ToolTip.h"
#include "Platform/Win/Window.h"

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QPushButton>

#include <memory>
#include <optional>
#include <string>

class PVLIB_API CPvButton : public QPushButton {
public:
    enum _CLRIDX {
        BTNST_COLOR_BK_IN = 0,    // background while hot or pressed
        BTNST_COLOR_FG_IN = 1,    // caption while hot or pressed
        BTNST_COLOR_BK_OUT = 2,   // background normal
        BTNST_COLOR_FG_OUT = 3,   // caption normal
        BTNST_COLOR_BK_FOCUS = 4, // background while focused
        BTNST_COLOR_FG_FOCUS = 5, // caption while focused
        BTNST_MAX_COLORS = 6,
    };
    enum _TEXTALIGN { ST_ALIGN_HORIZ = 0, ST_ALIGN_VERT = 1, ST_ALIGN_HORIZ_RIGHT = 2 };
    // What SetBitmaps, SetIcon and SetBtnCursor answer.
    enum { BTNST_OK = 0, BTNST_INVALIDRESOURCE = 1, BTNST_FAILEDMASK = 2 };

    explicit CPvButton(QWidget* parent = nullptr);
    ~CPvButton() override;

    // Bitmaps by id, each with its transparent colour; the first shows while
    // hot or pressed, the second (id 0: the first) otherwise. With resize the
    // button takes the first bitmap's size.
    DWORD SetBitmaps(UINT idIn, QColor transparentIn, UINT idOut = 0, QColor transparentOut = QColor(), bool resize = false);
    DWORD SetIcon(UINT idIn, UINT idOut = 0);

    void SetTooltipText(const std::string& text, bool activate = true);
    void SetTooltipText(UINT textId, bool activate = true);
    void ActivateTooltip(bool activate = true);
    ui::CToolTipCtrl* ToolTip() const { return m_toolTip.get(); }

    DWORD SetColor(int index, QColor colour, bool redraw = true);
    QColor GetColor(int index) const;
    void SetDefaultColors(bool redraw = true);

    void SetFlat(bool flat = true, bool redraw = true);
    void SetBorder(bool border = true, bool redraw = true);
    void SetFlatFocus(bool flatFocus, bool redraw = true);
    void SetTransparent(bool transparent = true, bool redraw = true);
    void SetAlign(int align, bool redraw = true);
    void SetAlwaysTrack(bool alwaysTrack = true);
    void SetCheck(int check, bool redraw = true);
    int GetCheck() const;
    // The address opened by a click: http, https and mailto only.
    void SetURL(const std::string& url);
    // The popup shown by a click: submenu 0 of menu `menuId`; its commands go to
    // `owner` as WM_COMMAND.
    void SetMenu(UINT menuId, HWND owner, bool redraw = true);
    DWORD SetBtnCursor(UINT cursorId, bool redraw = true);
    bool GetDefault() const { return isDefault(); }
    bool IsHot() const { return m_bMouseOnButton; }

    static short GetVersionI() { return 34; }
    static const char* GetVersionC() { return "3.4"; }

    // The rectangles of the image and the caption in `client` for an image of
    // `image` size, by alignment; pressed shifts them one pixel right and down.
    struct Placement {
        QRect image;
        QRect caption;
    };
    static Placement Place(const QRect& client, const QSize& image, bool hasCaption, int align, bool shifted);

protected:
    virtual void DrawItem(QPainter& painter);
    virtual void OnDrawBackground(QPainter& painter, const QRect& rect);
    virtual void OnDrawBorder(QPainter& painter, const QRect& rect);

    bool IsPressedLook() const;

    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    QSize sizeHint() const override;

    bool m_bIsFlat = true;
    bool m_bDrawBorder = true;
    bool m_bIsFlatFocus = true;
    bool m_bDrawTransparent = false;
    bool m_bAlwaysTrack = false;
    bool m_bMouseOnButton = false;
    bool m_bMenuDisplayed = false;
    int m_byAlign = ST_ALIGN_HORIZ;
    QColor m_crColors[BTNST_MAX_COLORS];

private:
    void OnClicked();
    void SetHot(bool hot);
    void FreeResources();

    // The image while hot or pressed and the one otherwise.
    QPixmap m_imageIn;
    QPixmap m_imageOut;
    bool m_imagesAreIcons = false;
    QIcon m_iconIn;
    QIcon m_iconOut;
    std::optional<QCursor> m_cursor;
    std::string m_url;
    UINT m_menuId = 0;
    HWND m_menuOwner = NULL_HWND;
    std::unique_ptr<ui::CToolTipCtrl> m_toolTip;
};
