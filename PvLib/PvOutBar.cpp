/*
 * Paints a stack of folder headers with the selected folder's items between them, and turns mouse
 * input into a click notification. No layout is stored: FolderRect and ItemRect work out positions
 * from m_selFolder, the widget size and the font, and painting and hit testing share them. Moves
 * set m_hot, a left press picks a folder or sets m_pressed, and a release over the same item sends
 * XTWM_OUTBAR_NOTIFY to the owner. Both indexes refer to the selected folder's items.
 */
#include "PvLib/PvOutBar.h"

#include "Platform/Ui/Draw.h"
#include "PvLib/WidgetTarget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

namespace {

constexpr QColor kBarGrey = ui::Rgb(132, 132, 132);
constexpr int kFolderHeight = 22;
constexpr int kIcon = 32;
constexpr int kItemGap = 8;
constexpr int kTopMargin = 8;

} // namespace

CPvOutBar::CPvOutBar(QWidget* parent) : QWidget(parent)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kBarGrey);
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    // Without tracking, Qt reports moves only while a button is held, and items would not light up
    // under the pointer.
    setMouseTracking(true);
    // The right button gets nothing but the default handling.
    setContextMenuPolicy(Qt::NoContextMenu);
}

CPvOutBar::~CPvOutBar() = default;

void CPvOutBar::SetImageList(const QList<QPixmap>& images)
{
    m_images = images;
    update();
}

int CPvOutBar::AddFolder(const QString& text, LPARAM data)
{
    m_folders.push_back({text, data, {}});
    // The first folder becomes the selected one, so m_selFolder is -1 just while there are no
    // folders.
    if (m_selFolder < 0)
        m_selFolder = 0;
    update();
    return static_cast<int>(m_folders.size()) - 1;
}

int CPvOutBar::InsertItem(int folder, int index, const QString& text, int image, LPARAM data)
{
    if (folder < 0 || folder >= GetFolderCount())
        return -1;
    auto& items = m_folders[folder].items;
    // The position is clamped and the one used is returned: with three items, 99 appends at 3 and
    // -5 inserts at 0.
    index = std::clamp(index, 0, static_cast<int>(items.size()));
    items.insert(items.begin() + index, Item{text, image, data});
    update();
    return index;
}

void CPvOutBar::RemoveAllFolders()
{
    m_folders.clear();
    m_selFolder = -1;
    m_hot = m_pressed = -1;
    update();
}

void CPvOutBar::SetFolderText(int folder, const QString& text)
{
    if (folder >= 0 && folder < GetFolderCount()) {
        m_folders[folder].text = text;
        update();
    }
}

void CPvOutBar::SetItemText(int folder, int index, const QString& text)
{
    if (folder >= 0 && folder < GetFolderCount() && index >= 0 &&
        index < static_cast<int>(m_folders[folder].items.size())) {
        m_folders[folder].items[index].text = text;
        update();
    }
}

int CPvOutBar::GetItemCount(int folder) const
{
    // A negative folder means the selected one; if none is selected it stays -1 and the count is
    // 0.
    if (folder < 0)
        folder = m_selFolder;
    return folder >= 0 && folder < GetFolderCount() ? static_cast<int>(m_folders[folder].items.size()) : 0;
}

QString CPvOutBar::GetItemText(int folder, int index) const
{
    // The negative folder is refused before GetItemCount is called, which would take it for the
    // selected folder.
    if (folder < 0 || folder >= GetFolderCount() || index < 0 || index >= GetItemCount(folder))
        return {};
    return m_folders[folder].items[index].text;
}

void CPvOutBar::SetSelFolder(int folder)
{
    if (folder >= 0 && folder < GetFolderCount()) {
        m_selFolder = folder;
        // The hot and pressed indexes belong to the folder shown before and would point at
        // unrelated items in the new one.
        m_hot = m_pressed = -1;
        update();
    }
}

// The selected folder's header and those above it stand at the top, the
// others at the bottom.
QRect CPvOutBar::FolderRect(int folder) const
{
    if (folder <= m_selFolder)
        return {0, folder * kFolderHeight, width(), kFolderHeight};
    // With four folders, folder 1 selected and a height of 300, headers 0 and 1 start at 0 and 22.
    // Folder 2 has two headers from itself down, so it starts at 300 - 44 = 256, and folder 3 at
    // 278.
    const int below = GetFolderCount() - folder;
    return {0, height() - below * kFolderHeight, width(), kFolderHeight};
}

int CPvOutBar::FolderAt(const QPoint& point) const
{
    for (int f = 0; f < GetFolderCount(); ++f)
        if (FolderRect(f).contains(point))
            return f;
    return -1;
}

QRect CPvOutBar::ItemRect(int index) const
{
    // Room is kept for two text lines. With a line spacing of 15 a row takes 32 + 4 + 30 + 8 = 74
    // pixels; with folder 0 selected, item 0 starts at 22 + 8 = 30 and item 1 at 104. The gap of 8
    // lies outside the returned rectangle, so a click there hits nothing.
    const int textHeight = fontMetrics().lineSpacing() * 2;
    const int rowHeight = kIcon + 4 + textHeight + kItemGap;
    const int top = (m_selFolder + 1) * kFolderHeight + kTopMargin + index * rowHeight;
    return {2, top, width() - 4, kIcon + 4 + textHeight};
}

int CPvOutBar::HitTest(const QPoint& point) const
{
    // Headers go first because the rectangles of a long item list run on beneath the lower
    // headers, where the items are not visible.
    if (m_selFolder < 0 || FolderAt(point) >= 0)
        return -1;
    for (int i = 0; i < GetItemCount(); ++i)
        if (ItemRect(i).contains(point))
            return i;
    return -1;
}

HWND CPvOutBar::Owner() const
{
    return m_owner != NULL_HWND ? m_owner : pvlib::EnclosingWindow(parentWidget());
}

void CPvOutBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), kBarGrey);
    // Folder headers: raised buttons in the face colour, never highlighted.
    for (int f = 0; f < GetFolderCount(); ++f) {
        const QRect r = FolderRect(f);
        ui::FillSolidRect(p, r, ui::GetSysColor(ui::SysColor::ButtonFace));
        ui::DrawEdge(p, r, ui::Edge::Raised);
        p.setPen(ui::GetSysColor(ui::SysColor::ButtonText));
        ui::DrawText(p, m_folders[f].text, r.adjusted(4, 0, -4, 0),
                     ui::DT_CENTER | ui::DT_VCENTER | ui::DT_SINGLELINE | ui::DT_END_ELLIPSIS);
    }
    if (m_selFolder < 0)
        return;
    // The selected folder's items, between its header and the headers below.
    const int top = (m_selFolder + 1) * kFolderHeight;
    // For four folders, folder 1 selected and a height of 300, the items get the strip from 44 to
    // 256. The clip keeps a long list from painting over the headers already drawn.
    const int bottom = height() - (GetFolderCount() - m_selFolder - 1) * kFolderHeight;
    p.setClipRect(0, top, width(), bottom - top);
    const auto& items = m_folders[m_selFolder].items;
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        const QRect r = ItemRect(i);
        // The box is 36 pixels square, which leaves a border of 2 around the 32 pixel image for
        // the frame.
        const QRect icon(r.center().x() - kIcon / 2 - 2, r.top(), kIcon + 4, kIcon + 4);
        const int image = items[i].image;
        if (image >= 0 && image < m_images.size())
            p.drawPixmap(icon.adjusted(2, 2, -2, -2), m_images[image]);
        if (i == m_hot || i == m_pressed) {
            // The frame is sunken while the pressed item is under the pointer; moving off it with
            // the button held raises it again, showing that a release there does not click.
            const bool sunken = i == m_pressed && i == m_hot;
            const QColor light = ui::Rgb(220, 220, 220), dark = ui::Rgb(64, 64, 64);
            ui::Draw3dRect(p, icon, sunken ? dark : light, sunken ? light : dark);
        }
        p.setPen(Qt::white);
        const QRect text(r.left(), icon.bottom() + 2, r.width(), r.bottom() - icon.bottom() - 2);
        p.drawText(text, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, items[i].text);
    }
}

void CPvOutBar::mouseMoveEvent(QMouseEvent* event)
{
    const int hot = HitTest(event->position().toPoint());
    if (hot != m_hot) {
        m_hot = hot;
        update();
    }
}

void CPvOutBar::leaveEvent(QEvent*)
{
    if (m_hot != -1) {
        m_hot = -1;
        update();
    }
}

void CPvOutBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pt = event->position().toPoint();
    const int folder = FolderAt(pt);
    // A header acts on the press itself. SetSelFolder clears m_pressed, so the release that
    // follows sends nothing.
    if (folder >= 0) {
        SetSelFolder(folder);
        return;
    }
    m_pressed = HitTest(pt);
    update();
}

void CPvOutBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The pressed state is cleared before the owner is notified, so it no longer refers to an item
    // if the owner changes the folders. Releasing elsewhere drops the click.
    const int pressed = std::exchange(m_pressed, -1);
    update();
    if (pressed < 0 || pressed != HitTest(event->position().toPoint()))
        return;
    // This string owns the bytes lpszText points to and must outlive the SendMessage call. The
    // message carries no folder index; the item belongs to the selected folder.
    const std::string text = GetItemText(m_selFolder, pressed).toStdString();
    XT_OUTBAR_INFO info{pressed, -1, -1, text.c_str(), false};
    SendMessage(Owner(), XTWM_OUTBAR_NOTIFY, OBN_XT_ITEMCLICK, reinterpret_cast<LPARAM>(&info));
}
