#pragma once
// The large image window: the preview's still image at its natural size, or
// reduced to fit, never enlarged. Made hidden once per file manager and only
// shown and hidden after that.
#include "PvFM/FmRect.h"
#include "PvFM/PvFMApi.h"

#include "Platform/Ui/Dialog.h"

class CPreviewCtrl;

class PVFM_API CFMImageWnd : public ui::CDialog {
public:
    static constexpr QSize kInitialSize{600, 500};
    static constexpr QColor kBackground{0x80, 0x80, 0x80};

    CFMImageWnd(CPreviewCtrl& preview, QWidget* parent = nullptr);

    // Makes the window hidden, centred on `over` (screen coordinates).
    bool CreateHidden(const QRect& over);
    // Shows it with the preview's image.
    void ShowImage();
    // Where the image goes in a client area of `client`: the fitted rectangle
    // when the image is larger, else the natural size centred.
    fm::Rect ImageRectFor(const fm::Rect& client) const;
    const fm::Rect& ImageRect() const { return m_rcImage; }

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    CPreviewCtrl& m_preview;
    fm::Rect m_rcImage;
    fm::Rect m_rcImageBefore;
};
