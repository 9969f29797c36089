#pragma once
// An empty dialog of the image sender's look, with its header band only.
#include "PvDlg/PvDlgApi.h"

#include "PvLib/PvDialog.h"
#include "Resources/ControlIds.h"

class PVDLG_API CImgToPhDlg : public CPvDialog {
public:
    explicit CImgToPhDlg(QWidget* parent = nullptr) : CPvDialog(pvdlg::IDD_IMGTOPH, pvdlg::IDI_IMGTOPH, parent) {}
};
