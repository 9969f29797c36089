#pragma once
// A dialog of the melody sender's look: it keeps the melody file the user
// chooses; its play button does nothing.
#include "PvDlg/PvDlgApi.h"

#include "PvLib/PvDialog.h"
#include "Resources/ControlIds.h"

#include <string>

class PVDLG_API CMelToPhDlg : public CPvDialog {
public:
    explicit CMelToPhDlg(QWidget* parent = nullptr);

    // The chosen file (UTF-8), empty until one is chosen.
    const std::string& GetFilePath() const { return m_strFilePath; }

    // The open-file dialog's filter and default extension.
    static constexpr const char* kFilter = "Melody files (*.mmf);;All files (*)";
    static constexpr const char* kDefaultSuffix = "mmf";

private:
    void OnSelectMelody();
    void OnPlay() {}

    std::string m_strFilePath;
};
