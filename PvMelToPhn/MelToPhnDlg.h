#pragma once
// The melody sender: the user picks an MMF melody file, plays it on the PC,
// names it and writes it into a numbered melody slot of the phone, as it is.
#include "PvMelToPhn/MelodyAnimation.h"
#include "PvMelToPhn/PvMelToPhnApi.h"

#include "PvImgToPhn/SlotSenderDlg.h"
#include "Platform/MediaObj/MediaControl.h"

class PVMELTOPHN_API CMelToPhnDlg : public CSlotSenderDlg {
public:
    explicit CMelToPhnDlg(QWidget* parent = nullptr);
    ~CMelToPhnDlg() override;

    const CMediaControl& Media() const { return m_media; }
    const CMelodyAnimation& Animation() const { return m_animation; }

protected:
    BOOL OnInitDialog() override;
    void OnDestroy() override;

    slotsender::SlotRange ReadCapacity() override;
    std::string ReadSlotName(int slot) override;
    void DeleteSlot(int slot) override;
    unsigned BlockSize() const override { return m_capacity.blockSize; }
    bool HasOpenFile() const override;
    void UpdateButtonStatus() override;

private:
    void OnBtnSelect();
    void OnBtnPlay();
    void OnBtnStop();
    void OnBtnUpload();
    void OnTimer(uintptr_t id);
    BOOL UploadMelody();

    CMediaControl m_media;
    CMelodyAnimation m_animation;
    CPvButtonEx m_btnSelect;
    CPvButtonEx m_btnPlay;
    CPvButtonEx m_btnStop;
    std::string m_strPath;
    GSM_M2P_CAPACITY m_capacity{};
};

// The main frame's command: the melody sender with no parent window, run
// modally; its result.
PVMELTOPHN_API int RunMelodySender();
