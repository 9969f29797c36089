#pragma once
// A bitmap-skinned button: an image for each state (normal, down, over,
// disabled, focus) and an optional mask that gives it its shape. Push button,
// check box or radio button, as the template's control it stands in for.
#include "PvLib/PvLibApi.h"
#include "Platform/Ui/ToolTip.h"
#include "Platform/Win/WinTypes.h"

#include <QAbstractButton>
#include <QColor>
#include <QPixmap>
#include <QRegion>

#include <memory>
#include <string>

class PVLIB_API CSkinButton : public QAbstractButton {
public:
    enum Kind { PushButton, CheckBox, RadioButton };
    enum DrawMode { AtOwnSize = 0, Stretched = 1, Tiled = 2 };

    explicit CSkinButton(QWidget* parent = nullptr);
    ~CSkinButton() override;

    // Bitmaps by id (0 for none; no disabled bitmap reuses the normal one).
    // The draw mode is clamped to 0..2, a negative margin taken as 0. A mask
    // makes the button's shape the mask's non-white pixels and, at own size,
    // its size the mask's.
    void SetSkin(UINT normal, UINT down, UINT over, UINT disabled, UINT focus, UINT mask, short drawMode = 0,
                 short border = 1, short focusMargin = 0);
    void SetToolTipText(const std::string& text);
    QColor SetTextColor(QColor colour);

    // BM_SETCHECK and BM_GETCHECK: a push button stays unchecked; checking a radio
    // button unchecks the others of its group.
    void SetCheck(int check);
    int GetCheck() const { return isChecked() ? 1 : 0; }

    Kind GetKind() const { return m_kind; }
    void SetKind(Kind kind);
    const QRegion& Region() const { return m_region; }
    bool IsHot() const { return m_hot; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void DrawBitmap(QPainter& painter, const QPixmap& bitmap);

    QPixmap m_normal, m_down, m_over, m_disabled, m_focus, m_mask;
    QRegion m_region;
    int m_drawMode = AtOwnSize;
    bool m_border = true;
    int m_focusMargin = 0;
    QColor m_textColour;
    Kind m_kind = PushButton;
    bool m_hot = false;
    std::unique_ptr<ui::CToolTipCtrl> m_toolTip;
};
