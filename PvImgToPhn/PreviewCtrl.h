#pragma once
// The image sender's preview: the open image drawn at the output size the
// user chose, reduced to fit the pane when it is larger, never enlarged, in a
// dark frame of its own.
#include "PvImgToPhn/PvImgToPhnApi.h"

#include "Platform/MediaObj/MediaControl.h"

#include <QWidget>

// In a namespace of its own: the file manager exports a CPreviewCtrl too, and
// both libraries load into one program.
namespace imgtophn {

class PVIMGTOPHN_API CPreviewCtrl : public QWidget {
public:
    explicit CPreviewCtrl(QWidget* parent = nullptr);
    ~CPreviewCtrl() override;

    // Opens the file; on success the image's own size becomes the output size. 1 or 0.
    int OpenMedia(const std::string& path);
    void SetOutputSize(int width, int height);
    QSize OutputSize() const { return QSize(m_nOutWidth, m_nOutHeight); }
    MO_MEDIA_TYPE GetMediaType() const { return m_media.GetMediaType(); }
    CMediaControl& Media() { return m_media; }
    const CMediaControl& Media() const { return m_media; }
    // Where the image is drawn in the pane at present (empty without an image).
    QRect ImageRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    QSize sizeHint() const override;

private:
    CMediaControl m_media;
    int m_nOutWidth = 0;
    int m_nOutHeight = 0;
};

} // namespace imgtophn
