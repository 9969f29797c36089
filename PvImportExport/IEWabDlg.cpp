/*
 * Shows the phonebook of a chosen store and the contacts of an address book file in two lists, and
 * copies the selected row from one side to the other. Rows are traced back to their source through
 * data kept in the list cells, so sorting does not disturb the link. A store change first reloads
 * the items and then rebuilds the list that points at them. A click in one list shuts the copy
 * button of the other side and opens its own if the row passes the tests, and after a copy the
 * receiving side is read again.
 */
#include "PvImportExport/IEWabDlg.h"

#include "PvData/Document.h"
#include "PvData/Phonebook.h"
#include "PvLib/LocaleText.h"
#include "Platform/Ui/Draw.h"
#include "Platform/Ui/Images.h"
#include "Platform/Ui/JobRunner.h"
#include "Resources/TextIds.h"
#include "VLMGSMAPI/GsmBase.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>
#include <array>

using namespace ieids;

namespace {

// What the role holds differs by list: the address of a CPhonebookItem as quintptr in the
// phonebook list, an index into m_wabRows in the address book list. A reader must use the type
// that its own list was filled with.
constexpr int kRowRole = Qt::UserRole + 1;

struct Column {
    UINT title;
    int width;
};
// The order must match the cells of wabexchange::Row, because AddRow puts cell i into column i. An
// entry too many does not compile, but one too few leaves a column with title 0 and width 0.
constexpr std::array<Column, wabexchange::kColumns> kColumnTable{{{textid::IDS_WAB_HEADER_NAME, 80},
                                                                  {textid::IDS_WAB_HEADER_MOBILE, 100},
                                                                  {textid::IDS_HEADER_HOME, 100},
                                                                  {textid::IDS_HEADER_OFFICE, 100},
                                                                  {textid::IDS_HEADER_FAX, 100},
                                                                  {textid::IDS_HEADER_OTHER, 100},
                                                                  {textid::IDS_HEADER_EMAIL, 100},
                                                                  {textid::IDS_HEADER_URL, 100},
                                                                  {textid::IDS_HEADER_MEMO, 100}}};

QString Text(UINT id)
{
    std::string text;
    LoadLocaleString(text, id);
    return QString::fromStdString(text);
}

// A list cell shows a memo's line breaks as blanks.
QString Cell(const std::string& text)
{
    QString cell = QString::fromStdString(text);
    cell.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return cell;
}

bool Blank(const std::string& text)
{
    return text.find_first_not_of(" \t") == std::string::npos;
}

void AddRow(QTreeWidget& list, const wabexchange::Row& row, QVariant data)
{
    auto* item = new QTreeWidgetItem(&list);
    for (int i = 0; i < wabexchange::kColumns; ++i)
        item->setText(i, Cell(row[static_cast<size_t>(i)]));
    // The IDS_NO_NAME text goes into the cell alone; the Row keeps its blank name, so a copy made
    // from m_wabRows does not carry the substitute text.
    if (Blank(row[0]))
        item->setText(0, Text(textid::IDS_NO_NAME));
    // The data sits on column 0, so readers must ask for column 0 whichever column was clicked. It
    // moves with the item when the list is sorted.
    item->setData(0, kRowRole, data);
}

// The name column widens to show the names it holds, within bounds.
void FitNameColumn(QTreeWidget& list)
{
    constexpr int kNameWidth = 80;
    constexpr int kMaxNameWidth = 200;
    list.resizeColumnToContents(0);
    list.setColumnWidth(0, std::clamp(list.columnWidth(0), kNameWidth, kMaxNameWidth));
}

} // namespace

CIEWabDlg::CIEWabDlg(QWidget* parent) : CPvDialog(IDD_IE_WAB, IDI_IE_WAB, parent)
{
    OnClicked(IDC_WAB_PC, [this] { OnChangeStorage(); });
    OnClicked(IDC_WAB_PHONE, [this] { OnChangeStorage(); });
    OnClicked(IDC_WAB_SIM, [this] { OnChangeStorage(); });
    OnClicked(IDC_WAB_TO_BOOK, [this] { OnButtonToWAB(); });
    OnClicked(IDC_WAB_TO_PV, [this] { OnButtonToPv(); });
    OnClicked(IDC_WAB_CHOOSE, [this] { OnChooseFile(); });
    OnClicked(IDC_WAB_CLOSE, [this] { EndDialog(IDCANCEL); });
    OnNotify(IDC_WAB_PV_LIST, ui::Notify::ColumnClick, [this](const ui::NotifyInfo& info) {
        OnColumnClick(PvList(), m_pvSortColumn, m_pvAscending, info.column);
    });
    OnNotify(IDC_WAB_BOOK_LIST, ui::Notify::ColumnClick, [this](const ui::NotifyInfo& info) {
        OnColumnClick(WabList(), m_wabSortColumn, m_wabAscending, info.column);
    });
}

CIEWabDlg::~CIEWabDlg() = default;

CPvDoc* CIEWabDlg::GetDocument() const
{
    return m_document ? m_document : CPvDoc::GetInstance();
}

QTreeWidget* CIEWabDlg::PvList() const
{
    return Item<QTreeWidget>(IDC_WAB_PV_LIST);
}

QTreeWidget* CIEWabDlg::WabList() const
{
    return Item<QTreeWidget>(IDC_WAB_BOOK_LIST);
}

// The order counts: the headers fix the column count before rows are added, and the address book
// is opened before DisplayWAB reads it. The copy buttons start disabled and wait for a chosen row.
BOOL CIEWabDlg::OnInitDialog()
{
    CPvDialog::OnInitDialog();
    if (SubclassDlgItem(IDC_WAB_CLOSE, m_closeButton)) {
        m_closeButton.SetBitmaps(2, ui::kMagenta, IDB_WAB_CLOSE, ui::kMagenta);
        m_closeButton.SetColor(0, kButtonHot);
        m_closeButton.SetColor(2, kButtonNormal);
        m_closeButton.SetColor(4, kButtonHot);
    }
    if (auto* toBook = Item<QPushButton>(IDC_WAB_TO_BOOK))
        toBook->setIcon(ui::LoadIcon(IDI_WAB_TO_BOOK));
    if (auto* toPv = Item<QPushButton>(IDC_WAB_TO_PV))
        toPv->setIcon(ui::LoadIcon(IDI_WAB_TO_PV));
    for (QTreeWidget* list : {PvList(), WabList()}) {
        if (!list)
            continue;
        list->setSelectionBehavior(QAbstractItemView::SelectRows);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setAllColumnsShowFocus(true);
        list->setRootIsDecorated(false);
        // The selection stays visible while the other list has the focus.
        QPalette palette = list->palette();
        palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
        palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                         palette.color(QPalette::Active, QPalette::HighlightedText));
        list->setPalette(palette);
    }
    if (QTreeWidget* list = PvList()) {
        // Both signals are needed. Clicking the row that is already selected changes no selection,
        // yet must switch the copy direction back to this list; moving with the arrow keys raises
        // no click. The focus test keeps selection changes made while the list lacks the focus
        // from switching the direction.
        connect(list, &QTreeWidget::itemClicked, this, [this] { OnPvRowClicked(); });
        connect(list, &QTreeWidget::itemSelectionChanged, this, [this] {
            if (PvList()->hasFocus())
                OnPvRowClicked();
        });
    }
    if (QTreeWidget* list = WabList()) {
        connect(list, &QTreeWidget::itemClicked, this, [this] { OnWabRowClicked(); });
        connect(list, &QTreeWidget::itemSelectionChanged, this, [this] {
            if (WabList()->hasFocus())
                OnWabRowClicked();
        });
    }
    EnableDlgItem(IDC_WAB_PHONE, IsOnline());
    EnableDlgItem(IDC_WAB_SIM, IsOnline());
    EnableDlgItem(IDC_WAB_TO_BOOK, false);
    EnableDlgItem(IDC_WAB_TO_PV, false);
    // The member and the radio button are set together, because GetPvData reads m_storage while
    // OnButtonToPv reads the button.
    m_storage = STORAGE_PC;
    CheckRadioButton(IDC_WAB_PC);
    DisplayHeaders();
    // A file that cannot be read is told, and the dialog stays open with an
    // empty address book so that the user can choose another file.
    m_wab = std::make_unique<CWabObj>(CWabObj::AddressBookFile());
    if (m_wab->NotOpened())
        MessageBox(textid::IDS_WAB_NOT_OPENED, MB_OK | MB_ICONWARNING);
    else if (m_wab->NotRead())
        MessageBox(textid::IDS_WAB_NOT_READ, MB_OK | MB_ICONWARNING);
    DisplayWAB();
    GetPvData();
    DisplayPv();
    return TRUE;
}

void CIEWabDlg::DisplayHeaders()
{
    for (QTreeWidget* list : {PvList(), WabList()}) {
        if (!list)
            continue;
        QStringList titles;
        for (const Column& c : kColumnTable)
            titles << Text(c.title);
        list->setColumnCount(wabexchange::kColumns);
        list->setHeaderLabels(titles);
        QHeaderView* header = list->header();
        header->setSectionsClickable(true);
        header->setSortIndicatorShown(true);
        header->setSortIndicator(0, Qt::AscendingOrder);
        header->setStretchLastSection(false);
        // A column is never narrower than its title.
        constexpr int kTitleRoom = 20;
        for (int i = 0; i < wabexchange::kColumns; ++i) {
            const int width = kColumnTable[static_cast<size_t>(i)].width;
            // A title 60 pixels wide needs 80 and keeps the 100 of its table entry; one of 110
            // pixels gets 130.
            list->setColumnWidth(i, std::max(width, header->fontMetrics().horizontalAdvance(titles[i]) + kTitleRoom));
        }
    }
}

// Rebuilds the address book list from m_wab. The list and m_wabRows are emptied together and
// before the early return, so an unusable file leaves no cells with indices to old rows. The path
// is shown even then, so the user sees which file it was.
void CIEWabDlg::DisplayWAB()
{
    QTreeWidget* list = WabList();
    if (!list)
        return;
    list->clear();
    m_wabRows.clear();
    if (auto* file = Item<QLineEdit>(IDC_WAB_FILE))
        file->setText(QString::fromStdString(m_wab ? m_wab->Path() : std::string()));
    if (!m_wab || m_wab->NotOpened() || m_wab->NotRead())
        return;
    std::vector<const contacts::Contact*> contacts;
    m_wab->LoadWABContents(contacts);
    for (const contacts::Contact* c : contacts)
        m_wabRows.push_back(wabexchange::RowOf(*c));
    for (size_t i = 0; i < m_wabRows.size(); ++i)
        AddRow(*list, m_wabRows[i], QVariant::fromValue(static_cast<qulonglong>(i)));
    Resort(list, m_wabSortColumn, m_wabAscending);
    FitNameColumn(*list);
}

void CIEWabDlg::GetPvData()
{
    m_items.clear();
    if (const CPvDoc* document = GetDocument())
        document->GetPhonebookData(m_storage, m_items);
}

// Must follow GetPvData whenever m_items changes: the cells hold raw addresses of items the dialog
// does not own, and OnPvRowClicked and OnButtonToWAB turn them back into pointers.
void CIEWabDlg::DisplayPv()
{
    QTreeWidget* list = PvList();
    if (!list)
        return;
    list->clear();
    for (CPvItem* item : m_items) {
        const auto* entry = dynamic_cast<const CPhonebookItem*>(item);
        if (entry)
            AddRow(*list, wabexchange::RowOf(*entry), QVariant::fromValue(reinterpret_cast<quintptr>(entry)));
    }
    Resort(list, m_pvSortColumn, m_pvAscending);
    FitNameColumn(*list);
}

// Rows are compared by their cell text, so "10" sorts before "9". The indicator is set here too,
// which keeps the arrow in step with the order after a rebuild.
void CIEWabDlg::Resort(QTreeWidget* list, int sortColumn, bool ascending)
{
    const Qt::SortOrder order = ascending ? Qt::AscendingOrder : Qt::DescendingOrder;
    list->header()->setSortIndicator(sortColumn, order);
    list->sortItems(sortColumn, order);
}

void CIEWabDlg::OnColumnClick(QTreeWidget* list, int& sortColumn, bool& ascending, int column)
{
    if (!list || column < 0)
        return;
    // A new column starts ascending, the same column flips. From column 0 ascending, a click on 2
    // gives ascending and a second click on 2 gives descending. The test needs the old sortColumn,
    // so that is updated afterwards.
    ascending = column != sortColumn || !ascending;
    sortColumn = column;
    Resort(list, sortColumn, ascending);
}

STORAGE CIEWabDlg::CheckedStorage() const
{
    if (IsDlgButtonChecked(IDC_WAB_PHONE))
        return STORAGE_PHONE;
    if (IsDlgButtonChecked(IDC_WAB_SIM))
        return STORAGE_SIM;
    return STORAGE_PC;
}

// Reloading drops the selection, so copying to the address book is shut until a row is picked
// again. The button to the phonebook is left as it was, because its source, the other list, has
// not changed.
void CIEWabDlg::OnChangeStorage()
{
    m_storage = CheckedStorage();
    GetPvData();
    DisplayPv();
    EnableDlgItem(IDC_WAB_TO_BOOK, false);
}

void CIEWabDlg::OnPvRowClicked()
{
    const auto selected = PvList()->selectedItems();
    bool passes = false;
    if (!selected.isEmpty()) {
        const auto* entry = reinterpret_cast<const CPhonebookItem*>(selected.front()->data(0, kRowRole).value<quintptr>());
        passes = entry && wabexchange::PassesNumberTest(wabexchange::RowOf(*entry));
    }
    // The number test alone is not enough: the address book must also have been opened and read,
    // as the copy writes into it.
    const bool bookUsable = m_wab && !m_wab->NotOpened() && !m_wab->NotRead();
    EnableDlgItem(IDC_WAB_TO_PV, false);
    EnableDlgItem(IDC_WAB_TO_BOOK, passes && bookUsable);
    PvList()->setFocus();
}

void CIEWabDlg::OnWabRowClicked()
{
    const auto selected = WabList()->selectedItems();
    bool passes = false;
    if (!selected.isEmpty()) {
        const size_t index = selected.front()->data(0, kRowRole).toULongLong();
        passes = index < m_wabRows.size() && wabexchange::PassesNumberTest(m_wabRows[index]);
    }
    EnableDlgItem(IDC_WAB_TO_BOOK, false);
    EnableDlgItem(IDC_WAB_TO_PV, passes);
    WabList()->setFocus();
}

// A failed copy does not end the loop, and failures lead to a single message. The list is read
// again either way, so it shows what m_wab holds after a failure too.
void CIEWabDlg::OnButtonToWAB()
{
    if (!m_wab)
        return;
    bool failed = false;
    for (QTreeWidgetItem* row : PvList()->selectedItems()) {
        const auto* entry = reinterpret_cast<const CPhonebookItem*>(row->data(0, kRowRole).value<quintptr>());
        if (entry && !wabexchange::CopyToAddressBook(*entry, *m_wab))
            failed = true;
    }
    if (failed)
        MessageBox(textid::IDS_WAB_NOT_WRITTEN, MB_OK | MB_ICONWARNING);
    DisplayWAB();
    EnableDlgItem(IDC_WAB_TO_BOOK, false);
}

void CIEWabDlg::OnButtonToPv()
{
    // The rows are copied by value, and the store is read once before the copying starts, so what
    // is written does not depend on the lists or the radio buttons while a job runs.
    std::vector<wabexchange::Row> rows;
    for (QTreeWidgetItem* row : WabList()->selectedItems()) {
        const size_t index = row->data(0, kRowRole).toULongLong();
        if (index < m_wabRows.size())
            rows.push_back(m_wabRows[index]);
    }
    const STORAGE store = CheckedStorage();
    for (const wabexchange::Row& row : rows) {
        bool copied = false;
        try {
            if (store == STORAGE_PC) {
                copied = wabexchange::CopyToPhonebook(row, store);
            } else {
                // Phone work runs on the job runner's thread; the window stays painted.
                ui::CJobRunner runner;
                // The lambda captures copied and row by reference, which relies on Run returning
                // after the job has finished; copied is read right below.
                runner.Run([&](ui::CJob&) { copied = wabexchange::CopyToPhonebook(row, store); });
            }
        } catch (const _gsm_error&) {
            // A _gsm_error counts as a failed copy: the user gets the same message as for a false
            // result, and the loop goes on.
            copied = false;
        }
        if (!copied)
            MessageBox(textid::IDS_WAB_NOT_COPIED, MB_OK | MB_ICONWARNING);
    }
    GetPvData();
    DisplayPv();
    EnableDlgItem(IDC_WAB_TO_PV, false);
}

bool CIEWabDlg::OpenAddressBook(const std::string& path)
{
    // The new file is opened beside the current one and takes its place after both tests, so a
    // refused path leaves m_wab, the list and the stored setting as they were.
    auto wab = std::make_unique<CWabObj>(path);
    if (wab->NotOpened()) {
        MessageBox(textid::IDS_WAB_NOT_OPENED, MB_OK | MB_ICONWARNING);
        return false;
    }
    if (wab->NotRead()) {
        MessageBox(textid::IDS_WAB_NOT_READ, MB_OK | MB_ICONWARNING);
        return false;
    }
    m_wab = std::move(wab);
    CWabObj::SetAddressBookFile(path);
    DisplayWAB();
    EnableDlgItem(IDC_WAB_TO_BOOK, false);
    EnableDlgItem(IDC_WAB_TO_PV, false);
    return true;
}

void CIEWabDlg::OnChooseFile()
{
    QFileDialog chooser(this, Text(textid::IDS_WAB_CHOOSE_TITLE));
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    chooser.setFileMode(QFileDialog::AnyFile);   // a new file starts an empty address book
    chooser.setAcceptMode(QFileDialog::AcceptOpen);
    chooser.setNameFilter(Text(textid::IDS_WAB_FILE_FILTER));
    if (m_wab)
        chooser.selectFile(QString::fromStdString(m_wab->Path()));
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return;
    OpenAddressBook(chooser.selectedFiles().front().toStdString());
}

void CIEWabDlg::Online()
{
    EnableDlgItem(IDC_WAB_PC, true);
    EnableDlgItem(IDC_WAB_PHONE, true);
    EnableDlgItem(IDC_WAB_SIM, true);
}

void CIEWabDlg::Offline()
{
    // Tests m_storage before OnChangeStorage below overwrites it. With the phone or the SIM shown,
    // both copies are shut; with the PC shown, the copy into the phonebook can stay available,
    // since it does not need the phone.
    if (m_storage != STORAGE_PC) {
        EnableDlgItem(IDC_WAB_TO_BOOK, false);
        EnableDlgItem(IDC_WAB_TO_PV, false);
    }
    EnableDlgItem(IDC_WAB_PHONE, false);
    EnableDlgItem(IDC_WAB_SIM, false);
    // The radio button must change first, because OnChangeStorage takes the store from it.
    CheckRadioButton(IDC_WAB_PC);
    OnChangeStorage();
}
