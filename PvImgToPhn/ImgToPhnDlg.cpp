/*
 * Lets the user pick an image file, previews it at the chosen output size and writes it as 16-bit
 * pixels into a phone slot. Opening a file fills m_strPath and the preview, and a size change
 * loads that file again. An upload scales the loaded image, then relies on the base dialog for the
 * slot choice, the phone jobs and the closing steps; the base calls back into the slot methods
 * here. The list read must come before a write, since it fills m_capacity, the source of the block
 * size.
 */
#include "PvImgToPhn/ImgToPhnDlg.h"

#include "PvLib/LocaleText.h"
#include "Platform/Ui/Draw.h"
#include "Platform/Ui/Text.h"
#include "Resources/Templates/Ids_PvMedia.h"

#include <QComboBox>

using namespace mediaid;

namespace {

constexpr UINT kTextReplace = 28979;
constexpr UINT kTextDeleting = 28981;
constexpr UINT kTextPreparing = 28982;
constexpr UINT kTextSending = 28983;
constexpr UINT kTextFailed = 28985;
constexpr UINT kTextNotImage = 29026;
constexpr UINT kTextNotOpened = 29028;
constexpr int kBitsPerPixel = 16;

constexpr int kOutputWidths[] = {16, 32, 48, 96, 112, 128};
constexpr int kOutputHeights[] = {16, 32, 48, 96, 112, 126};

SlotSenderIds ImageIds()
{
    SlotSenderIds ids;
    ids.path = IDC_IMG_PATH;
    ids.name = IDC_IMG_NAME;
    ids.slotList = IDC_IMG_SLOTS;
    ids.status = IDC_IMG_STATUS;
    ids.progress = IDC_IMG_PROGRESS;
    ids.upload = IDC_IMG_UPLOAD;
    ids.replaceQuestion = kTextReplace;
    ids.deletingText = kTextDeleting;
    ids.sendingText = kTextSending;
    ids.failedText = kTextFailed;
    ids.busyControls = {IDC_CLOSE, IDC_IMG_OPEN, IDC_IMG_UPLOAD, IDC_IMG_HEIGHT,
                        IDC_IMG_WIDTH, IDC_IMG_SLOTS, IDC_IMG_PATH, IDC_IMG_NAME};
    return ids;
}

int ImageType(MO_MEDIA_FORMAT format)
{
    switch (format) {
    case MO_FORMAT_BMP: return 1;
    case MO_FORMAT_JPEG: return 5;
    case MO_FORMAT_GIF: return 6;
    // Formats outside these three are still sent, with type 0.
    default: return 0;
    }
}

void FillSizes(QComboBox* list, const int (&sizes)[6])
{
    if (!list)
        return;
    // Each goes in at the top, so the list reads from the largest down.
    for (int size : sizes)
        list->insertItem(0, QString::number(size));
    // Inserting above the first item leaves that item current, so without this the list would
    // start at 16 instead of its largest size.
    list->setCurrentIndex(0);
}

int Selected(const QComboBox* list)
{
    return list ? list->currentText().toInt() : 0;
}

} // namespace

CImgToPhnDlg::CImgToPhnDlg(QWidget* parent) : CSlotSenderDlg(IDD_IMGTOPHN, IDI_IMGTOPHN, ImageIds(), parent)
{
    OnClicked(IDC_IMG_OPEN, [this] { OnBtnOpen(); });
    OnClicked(IDC_IMG_UPLOAD, [this] { OnBtnUpload(); });
    OnClicked(IDC_IMG_EDITOR, [] {});
    OnSelChange(IDC_IMG_WIDTH, [this] { UpdateOutputRes(); });
    OnSelChange(IDC_IMG_HEIGHT, [this] { UpdateOutputRes(); });
}

CImgToPhnDlg::~CImgToPhnDlg()
{
    // The window goes while the preview and button members still exist; they are destroyed only
    // after this body.
    DestroyWindow();
}

BOOL CImgToPhnDlg::OnInitDialog()
{
    CSlotSenderDlg::OnInitDialog();
    SetUpButton(m_btnEditor, IDC_IMG_EDITOR, IDB_EDITOR, ui::kMagenta, true);
    SetUpButton(m_btnOpen, IDC_IMG_OPEN, IDB_IMG_OPEN, Qt::white, false);
    SubclassDlgItem(IDC_IMG_PREVIEW, m_preview);
    FillSizes(Item<QComboBox>(IDC_IMG_WIDTH), kOutputWidths);
    FillSizes(Item<QComboBox>(IDC_IMG_HEIGHT), kOutputHeights);
    m_btnEditor.setEnabled(false);
    UpdateButtonStatus();
    return TRUE;
}

GSM_I2P_WRITEINFO CImgToPhnDlg::MakeWriteInfo(int slot, const std::string& name, MO_MEDIA_FORMAT format, int width,
                                              int height)
{
    GSM_I2P_WRITEINFO info;
    info.slot = slot;
    info.name = name;
    info.type = ImageType(format);
    // Two bytes a pixel: 96 x 96 gives 18432. UploadImage compares the converted buffer with this
    // figure.
    info.size = static_cast<DWORD>(width) * static_cast<DWORD>(height) * 2;
    info.width = width;
    info.height = height;
    // Centres the image in the frame: 96 x 96 gets the offsets 16 and 15.
    info.xOffset = (kFrameWidth - width) / 2;
    info.yOffset = (kFrameHeight - height) / 2;
    info.bitsPerPixel = kBitsPerPixel;
    info.value1 = 1;
    info.value2 = 0;
    return info;
}

QSize CImgToPhnDlg::GetOutputRes() const
{
    return QSize(Selected(Item<QComboBox>(IDC_IMG_WIDTH)), Selected(Item<QComboBox>(IDC_IMG_HEIGHT)));
}

bool CImgToPhnDlg::HasOpenFile() const
{
    return !m_strPath.empty() && m_preview.GetMediaType() == MO_TYPE_STILL_IMAGE;
}

void CImgToPhnDlg::OnBtnOpen()
{
    const std::string path = AskOpenPath("Image file (*.bmp *.jpg *.gif *.png);;All file (*)");
    if (path.empty())
        return;
    if (!m_preview.OpenMedia(path)) {
        // The image shown before stays, and so does the path it came from.
        MessageBox(TextOr(kTextNotOpened, "Can't open the image file."));
        return;
    }
    if (m_preview.GetMediaType() == MO_TYPE_STILL_IMAGE) {
        m_strPath = path;
        SetDlgItemText(IDC_IMG_PATH, path);
        ProposeName(path);
        // Needs m_strPath set above, and replaces the image's own size, which OpenMedia made the
        // output size, with the selected one.
        UpdateOutputRes();
        UpdateButtonStatus();
        return;
    }
    m_preview.Media().CloseMediaFile();
    m_strPath.clear();
    SetDlgItemText(IDC_IMG_PATH, std::string());
    ProposeName(std::string());
    m_preview.update();
    UpdateButtonStatus();
    MessageBox(TextOr(kTextNotImage, "Opened file is not an image file type."));
}

// Loads the file again rather than scaling what is in memory, because an upload may have resized
// that image already. SetOutputSize has to follow OpenMedia, which overwrites the output size.
void CImgToPhnDlg::UpdateOutputRes()
{
    const QSize size = GetOutputRes();
    if (!m_strPath.empty() && m_preview.OpenMedia(m_strPath))
        m_preview.SetOutputSize(size.width(), size.height());
    m_preview.update();
}

void CImgToPhnDlg::OnBtnUpload()
{
    if (!HasOpenFile() || m_busy)
        return;
    const QSize size = GetOutputRes();
    // Changes the loaded image itself, so UploadImage takes its dimensions from the media and not
    // from the lists.
    m_preview.Media().Resize(size.width(), size.height(), MO_RESAMPLE_SMOOTH);
    EnableControls(FALSE);
    // Runs whatever UploadImage returns, so a cancelled or failed upload also gets its controls
    // back.
    FinishUpload(UploadImage());
}

BOOL CImgToPhnDlg::UploadImage()
{
    const int slot = ChooseSlot();
    // Covers a refused replacement, a failed deletion and a full phone; ChooseSlot has already
    // shown any message due.
    if (slot == slotsender::kNoSlot)
        return FALSE;
    SetProgressText(kTextPreparing);
    const QSize size = m_preview.Media().GetImageSize();
    const GSM_I2P_WRITEINFO info =
        MakeWriteInfo(slot, SlotName(), CMediaControl::GetFileFormat(m_strPath), size.width(), size.height());
    // Shared, so that copies of the closure below use one pixel buffer and keep it alive for as
    // long as the write needs it.
    auto pixels = std::make_shared<std::vector<BYTE>>();
    int width = 0, height = 0;
    if (!m_preview.Media().GetRGBTo16Bit(*pixels, width, height) || pixels->size() != info.size) {
        MessageBox(kTextFailed);
        return FALSE;
    }
    return SendToSlot([info, pixels](unsigned blockSize, const GSM_IM2P_CALLBACK& callback) {
        CGSMI2P images;
        return images.WriteImage(&info, blockSize, pixels->data(), pixels->size(), callback);
    });
}

slotsender::SlotRange CImgToPhnDlg::ReadCapacity()
{
    CGSMI2P images;
    GSM_I2P_CAPACITY capacity{};
    images.GetCapacity(capacity);
    // Assigned only after the query returns: if it throws, the block size of the last good read
    // stays.
    m_capacity = capacity;
    return slotsender::RangeOf(capacity);
}

// Runs inside the list-reading job. An error thrown here is left to RequestPhoneList, which skips
// an empty slot and gives up on other errors.
std::string CImgToPhnDlg::ReadSlotName(int slot)
{
    CGSMI2P images;
    GSM_I2P_READINFO info;
    images.ReadImageInfo(slot, &info);
    return info.name;
}

void CImgToPhnDlg::DeleteSlot(int slot)
{
    CGSMI2P images;
    images.DeleteImage(slot);
}

int RunImageSender()
{
    CImgToPhnDlg dialog(nullptr);
    return dialog.DoModal();
}
