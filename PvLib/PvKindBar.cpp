/*
 * Shows the kinds as root rows of a one-column tree and exchanges messages with the main window
 * and the drag code. An item keeps its data and two image indexes in item roles, from which
 * UpdateIcons rebuilds the icons when items or images arrive. Drag messages enter through
 * WindowProc, which finds the item under the point, records it in m_dropHilite and answers the
 * sender. KindDelegate reads that mark while painting, so a hover changes the look but not the
 * selection.
 */
#include "PvLib/PvKindBar.h"

#include "PvLib/PvDragMessages.h"
#include "PvLib/WidgetTarget.h"
#include "Platform/Ui/Draw.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

constexpr int kImageRole = Qt::UserRole + 1;
constexpr int kSelectedImageRole = Qt::UserRole + 2;
constexpr int kDataRole = Qt::UserRole;
constexpr QColor kBarGrey = ui::Rgb(132, 132, 132);

// Rows 20 pixels high; the drop target drawn as a selected item.
class KindDelegate : public QStyledItemDelegate {
public:
    explicit KindDelegate(CPvKindBar* bar) : QStyledItemDelegate(bar), m_bar(bar) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setHeight(CPvKindBar::kItemHeight);
        return s;
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QTreeWidgetItem* hilite = m_bar->DropHighlight();
        // The mark is matched by root row number; the parent check keeps a child row with the same
        // number from being marked too. The cast is needed because indexOfTopLevelItem takes a
        // non-const pointer.
        if (hilite != nullptr && m_bar->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(hilite)) == index.row() &&
            !index.parent().isValid())
            option->state |= QStyle::State_Selected;
        option->palette.setColor(QPalette::Text, Qt::white);
    }

private:
    CPvKindBar* m_bar;
};

} // namespace

CPvKindBar::CPvKindBar(QWidget* parent) : QTreeWidget(parent)
{
    // A virtual call from a constructor runs this class's Create, even when a derived class
    // overrides it.
    Create(parent);
    connect(this, &QTreeWidget::currentItemChanged, this, &CPvKindBar::OnSelChanged);
}

CPvKindBar::~CPvKindBar() { DestroyTarget(); }

bool CPvKindBar::Create(QWidget*, int id)
{
    // Id 0 leaves the object name alone; id 7 gives "ctl_7".
    if (id != 0)
        setObjectName(QStringLiteral("ctl_%1").arg(id));
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(false);
    setIndentation(4);
    // Lets the view measure one row and use it for all, which holds because the delegate returns
    // kItemHeight for each.
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setIconSize(QSize(16, 16));
    setFrameShape(QFrame::NoFrame);
    setItemDelegate(new KindDelegate(this));
    QPalette pal = palette();
    pal.setColor(QPalette::Base, kBarGrey);
    pal.setColor(QPalette::Window, kBarGrey);
    pal.setColor(QPalette::Text, Qt::white);
    pal.setColor(QPalette::HighlightedText, Qt::white);
    // The chosen kind stays marked while the focus is elsewhere in the window.
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
    setPalette(pal);
    setAutoFillBackground(true);
    return true;
}

QTreeWidgetItem* CPvKindBar::AddItem(const QString& text, int image, int selectedImage, LPARAM data)
{
    // Passing the tree as parent appends the item as a root row and makes the tree its owner.
    auto* item = new QTreeWidgetItem(this, QStringList{text});
    item->setData(0, kDataRole, QVariant::fromValue<qlonglong>(data));
    item->setData(0, kImageRole, image);
    item->setData(0, kSelectedImageRole, selectedImage);
    UpdateIcons();
    return item;
}

void CPvKindBar::SetImageList(const QList<QPixmap>& images)
{
    m_images = images;
    UpdateIcons();
}

void CPvKindBar::UpdateIcons()
{
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = topLevelItem(i);
        const int normal = item->data(0, kImageRole).toInt();
        const int selected = item->data(0, kSelectedImageRole).toInt();
        QIcon icon;
        // An index outside the list, such as -1, adds no pixmap, so items may be added before the
        // images are set.
        if (normal >= 0 && normal < m_images.size())
            icon.addPixmap(m_images[normal], QIcon::Normal);
        if (selected >= 0 && selected < m_images.size())
            icon.addPixmap(m_images[selected], QIcon::Selected);
        item->setIcon(0, icon);
    }
}

void CPvKindBar::DeleteAllItems()
{
    // The flag makes OnSelChanged return early while rows disappear. The drop mark is dropped
    // before clear(), which deletes the items and would leave it dangling.
    m_bNoNotify = true;
    m_dropHilite = nullptr;
    clear();
    m_bNoNotify = false;
}

HWND CPvKindBar::NotifyWindow() const
{
    // The search starts at the parent because the bar is itself a window target.
    return m_notify != NULL_HWND ? m_notify : pvlib::EnclosingWindow(parentWidget());
}

void CPvKindBar::OnSelChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous)
{
    if (m_bNoNotify)
        return;
    // A missing item is reported as -1: going from no selection to an item with data 5 sends 5 as
    // wParam and -1 as lParam.
    auto dataOf = [](QTreeWidgetItem* item) -> LPARAM {
        return item ? static_cast<LPARAM>(item->data(0, kDataRole).toLongLong()) : -1;
    };
    SendMessage(NotifyWindow(), WM_KINDBARSELCHANGED, static_cast<WPARAM>(dataOf(current)), dataOf(previous));
}

void CPvKindBar::SetDropHighlight(QTreeWidgetItem* item)
{
    // Hover messages repeat while the pointer moves, so an unchanged item causes no repaint.
    if (m_dropHilite == item)
        return;
    m_dropHilite = item;
    viewport()->update();
}

QTreeWidgetItem* CPvKindBar::ItemAtClient(LPARAM point) const
{
    QTreeWidgetItem* item = itemAt(QPoint(PointX(point), PointY(point)));
    return item != nullptr && item->parent() == nullptr ? item : nullptr;
}

LRESULT CPvKindBar::WindowProc(UINT message, WPARAM, LPARAM lParam)
{
    if (message == PALVIO_DRAGENTER || message == PALVIO_DRAGSCROLL)
        return 0;
    if (message == PALVIO_DRAGLEAVE) {
        SetDropHighlight(nullptr);
        return 0;
    }
    // The bar answers move over an item; the drag source itself turns that into a copy when Ctrl
    // is held.
    if (message == PALVIO_DRAGOVER) {
        QTreeWidgetItem* item = ItemAtClient(lParam);
        SetDropHighlight(item);
        return item != nullptr ? kDropMove : kDropNone;
    }
    // The drag source sends no PALVIO_DRAGLEAVE after a drop, so the mark has to be removed here.
    if (message == PALVIO_DROP) {
        SetDropHighlight(nullptr);
        QTreeWidgetItem* item = ItemAtClient(lParam);
        // The item's place among all kinds, scrolled out of sight or not, so
        // the drop names the kind under the pointer.
        return item != nullptr ? indexOfTopLevelItem(item) : -1;
    }
    return 0;
}
