/*
 * Lists one store's phonebook and returns a number, a name and the store chosen by the user.
 * LoadPhoneBook fills the rows, each holding a pointer to its entry; the find, the sort and the
 * selection work on those rows, and OnOK goes back through the pointer to the entry for the real
 * number, since the cells show masked ones. The checked store button and the loaded rows must
 * belong together, because OnOK reads the store from the button.
 */
#include "PvDlg/SelPhNoDlg.h"

#include "PvDlg/ChoiceDlg.h"
#include "PvDlg/ColumnLayout.h"

#include "PvData/Document.h"
#include "PvData/Phonebook.h"
#include "PvLib/LocaleText.h"
#include "PvLib/PvPassNumber.h"
#include "Resources/TextIds.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QTreeWidget>

#include <algorithm>
#include <array>

namespace {

// Column 0 of each row keeps the address of its phonebook entry under this role.
constexpr int kEntryRole = Qt::UserRole + 1;

struct Column {
    UINT title;
    int width;
};
// Column i + 1 shows number i of NumbersOf, so the two orders must change together. The two-column
// mode uses the first two entries, name and mobile.
constexpr std::array<Column, 6> kColumns{{{textid::IDS_COLUMN_NAME, 100},
                                          {textid::IDS_COLUMN_MOBILE, 80},
                                          {textid::IDS_COLUMN_HOME, 80},
                                          {textid::IDS_COLUMN_OFFICE, 80},
                                          {textid::IDS_COLUMN_FAX, 80},
                                          {textid::IDS_COLUMN_OTHER, 80}}};

// The five numbers in column order.
std::array<CTelephone, 5> NumbersOf(const CPhonebookItem& e)
{
    return {e.GetPhone(), e.GetHome(), e.GetOffice(), e.GetFax(), e.GetOther()};
}

// The pointers are borrowed from the document or, when there is no document, from the phonebook
// singleton; the caller must not delete them.
std::vector<CPvItem*> PhonebookData(STORAGE storage)
{
    std::vector<CPvItem*> items;
    if (const CPvDoc* doc = CPvDoc::GetInstance()) {
        doc->GetPhonebookData(storage, items);
        return items;
    }
    for (const auto& item : CPhonebook::Instance().Items())
        if (item->GetStorage() & storage)
            items.push_back(item.get());
    return items;
}

QString Text(UINT id)
{
    std::string text;
    LoadLocaleString(text, id);
    return QString::fromStdString(text);
}

} // namespace

CSelPhNoDlg::CSelPhNoDlg(bool twoColumns, QWidget* parent)
    : CPvDialog(pvdlg::IDD_SELPHNO, pvdlg::IDI_SELPHNO, parent), m_bTwoColumn(twoColumns)
{
    OnClicked(pvdlg::IDC_SELPHNO_PC, [this] { LoadPhoneBook(STORAGE_PC); });
    OnClicked(pvdlg::IDC_SELPHNO_PHONE, [this] { LoadPhoneBook(STORAGE_PHONE); });
    OnClicked(pvdlg::IDC_SELPHNO_SIM, [this] { LoadPhoneBook(STORAGE_SIM); });
    OnClicked(pvdlg::IDC_SELPHNO_FIND, [this] { OnFind(); });
    OnNotify(pvdlg::IDC_SELPHNO_LIST, ui::Notify::DoubleClicked, [this] {
        // A double click without a selected row must not close the dialog.
        if (SelectedEntry())
            OnOK();
    });
    OnNotify(pvdlg::IDC_SELPHNO_LIST, ui::Notify::SelChange, [this] { OnListSelectionChanged(); });
    OnNotify(pvdlg::IDC_SELPHNO_LIST, ui::Notify::ColumnClick,
             [this](const ui::NotifyInfo& info) { OnColumnClick(info.column); });
}

std::string CSelPhNoDlg::SettingsSection(bool twoColumns)
{
    // Each mode has its own section, ending in "\1" for two columns and "\0" for six, so that the
    // layout of one is not applied to the other. The double backslash makes a literal backslash
    // and digit, not a null character.
    return std::string(kSettingsSection) + (twoColumns ? "\\1" : "\\0");
}

QTreeWidget* CSelPhNoDlg::List() const
{
    return Item<QTreeWidget>(pvdlg::IDC_SELPHNO_LIST);
}

BOOL CSelPhNoDlg::OnInitDialog()
{
    CPvDialog::OnInitDialog();
    InitListCtrl();
    if (SubclassDlgItem(pvdlg::IDC_SELPHNO_FIND, m_findButton)) {
        m_findButton.SetBitmaps(pvdlg::IDB_FIND, QColor(255, 0, 255));
        m_findButton.SetDefaultColors();
    }
    // OK stays off until LoadPhoneBook has selected a row. The phone and the SIM can be read only
    // while connected, so the dialog starts on the PC store.
    EnableDlgItem(IDOK, false);
    EnableDlgItem(pvdlg::IDC_SELPHNO_PHONE, IsOnline());
    EnableDlgItem(pvdlg::IDC_SELPHNO_SIM, IsOnline());
    CheckRadioButton(pvdlg::IDC_SELPHNO_PC);
    LoadPhoneBook(STORAGE_PC);
    return TRUE;
}

void CSelPhNoDlg::InitListCtrl()
{
    QTreeWidget* list = List();
    if (!list)
        return;
    const int columns = m_bTwoColumn ? 2 : static_cast<int>(kColumns.size());
    QStringList titles;
    std::vector<int> widths;
    for (int i = 0; i < columns; ++i) {
        titles << Text(kColumns[static_cast<size_t>(i)].title);
        widths.push_back(kColumns[static_cast<size_t>(i)].width);
    }
    list->setColumnCount(columns);
    list->setHeaderLabels(titles);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setAllColumnsShowFocus(true);
    // The selection stays visible while the find field has the focus.
    QPalette palette = list->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    list->setPalette(palette);
    QHeaderView* header = list->header();
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setStretchLastSection(false);
    header->setSortIndicatorShown(true);
    list->headerItem()->setTextAlignment(0, Qt::AlignHCenter | Qt::AlignVCenter);
    // A default width never cuts the column's title (longer translations);
    // the room beside the text is the header's margins and its sort arrow.
    constexpr int kTitleRoom = 20;
    // A title 75 pixels wide raises a default of 80 to 95; one of 50 leaves it at 80. The results
    // are the defaults given to Restore.
    for (int i = 0; i < columns; ++i)
        widths[static_cast<size_t>(i)] =
            std::max(widths[static_cast<size_t>(i)], header->fontMetrics().horizontalAdvance(titles[i]) + kTitleRoom);
    columnlayout::Restore(*header, SettingsSection(m_bTwoColumn), widths, kMaxColumnWidth);
}

void CSelPhNoDlg::OnDestroy()
{
    // The layout is read from the header before the base class does its own destruction work.
    if (QTreeWidget* list = List())
        columnlayout::Save(*list->header(), SettingsSection(m_bTwoColumn));
    CPvDialog::OnDestroy();
}

void CSelPhNoDlg::LoadPhoneBook(STORAGE storage)
{
    QTreeWidget* list = List();
    if (!list)
        return;
    list->clear();
    const int columns = list->columnCount();
    for (CPvItem* item : PhonebookData(storage)) {
        const auto* entry = dynamic_cast<const CPhonebookItem*>(item);
        // Items of another type are skipped, since the row's pointer is later read back as a
        // CPhonebookItem.
        if (!entry)
            continue;
        auto* row = new QTreeWidgetItem(list);
        row->setText(0, QString::fromStdString(entry->GetName()));
        // The row does not own the entry: the entry must outlive the row, or SelectedEntry returns
        // a dangling pointer.
        row->setData(0, kEntryRole, QVariant::fromValue(reinterpret_cast<quintptr>(entry)));
        const auto numbers = NumbersOf(*entry);
        // The SIM holds the mobile number only.
        const int filled = storage == STORAGE_SIM ? 1 : static_cast<int>(numbers.size());
        // Both bounds are needed: with two columns only i = 0 passes, the mobile number. The cells
        // get the masked form, so a number must never be read back from them.
        for (int i = 0; i < filled && i + 1 < columns; ++i)
            row->setText(i + 1, QString::fromStdString(CPvPassNumber::Convert(numbers[static_cast<size_t>(i)])));
    }
    // Each load starts again with the names ascending, whatever column was sorted before; the
    // first row is chosen after sorting, so it is the top one shown.
    m_sortColumn = 0;
    m_sortAscending = true;
    list->header()->setSortIndicator(0, Qt::AscendingOrder);
    list->sortItems(0, Qt::AscendingOrder);
    if (list->topLevelItemCount() > 0) {
        list->setCurrentItem(list->topLevelItem(0));
    } else {
        list->clearSelection();
        list->setCurrentItem(nullptr);
    }
    // Called directly so that OK also goes off for an empty store.
    OnListSelectionChanged();
}

void CSelPhNoDlg::OnColumnClick(int column)
{
    QTreeWidget* list = List();
    if (!list || column < 0)
        return;
    // A new column starts ascending and a repeated click turns the order round; right after a
    // load, a click on the name column therefore gives descending.
    m_sortAscending = column != m_sortColumn ? true : !m_sortAscending;
    m_sortColumn = column;
    const Qt::SortOrder order = m_sortAscending ? Qt::AscendingOrder : Qt::DescendingOrder;
    list->header()->setSortIndicator(column, order);
    list->sortItems(column, order);
}

void CSelPhNoDlg::OnListSelectionChanged()
{
    EnableDlgItem(IDOK, SelectedEntry() != nullptr);
}

const CPhonebookItem* CSelPhNoDlg::SelectedEntry() const
{
    const QTreeWidget* list = List();
    if (!list)
        return nullptr;
    const auto selected = list->selectedItems();
    if (selected.isEmpty())
        return nullptr;
    // Null without a list or a selection; callers rely on that to refuse OK.
    return reinterpret_cast<const CPhonebookItem*>(selected.front()->data(0, kEntryRole).value<quintptr>());
}

void CSelPhNoDlg::OnFind()
{
    QTreeWidget* list = List();
    auto* findText = Item<QLineEdit>(pvdlg::IDC_SELPHNO_FIND_TEXT);
    if (!list || !findText)
        return;
    // Both sides are put in upper case, so the search ignores case; it looks in the names only and
    // matches any part of them.
    const QString wanted = findText->text().toUpper();
    if (wanted.isEmpty()) {
        MessageBox(textid::IDS_NO_FIND_TEXT, MB_OK | MB_ICONINFORMATION);
        findText->setFocus();
        return;
    }
    const int n = list->topLevelItemCount();
    QTreeWidgetItem* current = list->currentItem();
    const int start = current ? list->indexOfTopLevelItem(current) : -1;
    // The rows after the mark first, the mark's own row last; -1 starts at 0.
    for (int k = 1; k <= n; ++k) {
        QTreeWidgetItem* row = list->topLevelItem((start + k) % n);
        if (row->text(0).toUpper().contains(wanted)) {
            list->setCurrentItem(row);
            list->scrollToItem(row);
            list->setFocus();
            return;
        }
    }
    if (current)
        current->setSelected(false);
    // Without a current row the next search begins at row 0.
    list->setCurrentItem(nullptr);
    MessageBox(textid::IDS_NO_CANDIDATE, MB_OK | MB_ICONINFORMATION);
    list->setFocus();
}

STORAGE CSelPhNoDlg::CheckedStorage() const
{
    if (IsDlgButtonChecked(pvdlg::IDC_SELPHNO_PHONE))
        return STORAGE_PHONE;
    if (IsDlgButtonChecked(pvdlg::IDC_SELPHNO_SIM))
        return STORAGE_SIM;
    // The PC is also the answer when no button is checked.
    return STORAGE_PC;
}

void CSelPhNoDlg::OnOK()
{
    const CPhonebookItem* entry = SelectedEntry();
    if (!entry)
        return;
    const STORAGE storage = CheckedStorage();
    // This mode offers the mobile number only, so an entry without one is refused and the dialog
    // stays open.
    if (m_bTwoColumn) {
        if (entry->GetPhone().empty()) {
            MessageBox(textid::IDS_NO_CANDIDATE, MB_OK | MB_ICONINFORMATION);
            return;
        }
        m_selPhone = entry->GetPhone();
    } else if (storage == STORAGE_SIM) {
        m_selPhone = entry->GetPhone();
    } else {
        // Empty numbers are left out: an entry with mobile and office numbers gives two and brings
        // up the choice, one with a single number is taken without asking. Cancelling the choice
        // returns to the list with the earlier results unchanged.
        std::vector<CTelephone> numbers;
        for (const CTelephone& number : NumbersOf(*entry))
            if (!number.empty())
                numbers.push_back(number);
        if (numbers.size() > 1) {
            CChoiceDlg choice(entry->GetName(), numbers, this);
            if (choice.DoModal() != IDOK)
                return;
            m_selPhone = choice.GetChoice();
        } else {
            m_selPhone = numbers.empty() ? CTelephone() : numbers.front();
        }
    }
    m_selName = entry->GetName();
    m_selStorage = storage;
    EndDialog(IDOK);
}

void CSelPhNoDlg::Online()
{
    // The rows and the checked store stay as they are; the other stores merely become available.
    EnableDlgItem(pvdlg::IDC_SELPHNO_PHONE, true);
    EnableDlgItem(pvdlg::IDC_SELPHNO_SIM, true);
}

void CSelPhNoDlg::Offline()
{
    EnableDlgItem(pvdlg::IDC_SELPHNO_PHONE, false);
    EnableDlgItem(pvdlg::IDC_SELPHNO_SIM, false);
    // Button and rows are changed together, as in OnInitDialog, so CheckedStorage matches the
    // list.
    CheckRadioButton(pvdlg::IDC_SELPHNO_PC);
    LoadPhoneBook(STORAGE_PC);
}
