#pragma once
// The image sender: the user opens an image file, sees it fitted to the output
// size chosen, names it and writes it into a numbered image slot of the phone.
#include "PvImgToPhn/PreviewCtrl.h"
#include "PvImgToPhn/PvImgToPhnApi.h"
#include "PvImgToPhn/SlotSenderDlg.h"

#include <QSize>

class PVIMGTOPHN_API CImgToPhnDlg : public CSlotSenderDlg {
public:
    explicit CImgToPhnDlg(QWidget* parent = nullptr);
    ~CImgToPhnDlg() override;

    // The frame the offsets sent with an image are computed against.
    static constexpr int kFrameWidth = 128;
    static constexpr int kFrameHeight = 126;

    // The write record of an image of that size and file format: the slot's
    // image type (BMP 1, JPEG 5, GIF 6, else 0), its 16-bit pixels' byte size,
    // its offsets in the frame, 16 bits a pixel, then 1 and 0.
    static GSM_I2P_WRITEINFO MakeWriteInfo(int slot, const std::string& name, MO_MEDIA_FORMAT format, int width, int height);

    // The selected output size.
    QSize GetOutputRes() const;
    const imgtophn::CPreviewCtrl& Preview() const { return m_preview; }

protected:
    BOOL OnInitDialog() override;

    slotsender::SlotRange ReadCapacity() override;
    std::string ReadSlotName(int slot) override;
    void DeleteSlot(int slot) override;
    unsigned BlockSize() const override { return m_capacity.blockSize; }
    bool HasOpenFile() const override;

private:
    void OnBtnOpen();
    void OnBtnUpload();
    void UpdateOutputRes();
    BOOL UploadImage();

    imgtophn::CPreviewCtrl m_preview;
    CPvButtonEx m_btnEditor;
    CPvButtonEx m_btnOpen;
    std::string m_strPath;
    GSM_I2P_CAPACITY m_capacity{};
};

// The main frame's command: the image sender with no parent window, run
// modally; its result.
PVIMGTOPHN_API int RunImageSender();
