/*
 * Walks the user through choosing an operation, a kind of data and a file, and lets them leaf
 * through the records of a CSV file before finishing. The first three pages store their choice
 * just before they close, and a page reports the way out through the dialog's result code. List
 * positions are stored as the choices themselves, so the text tables fix the meaning of the
 * numbers. The controller, and for the preview the CSV worker, must be set before a page opens,
 * because the controls are filled at that moment.
 */
#include "PvImportExport/IEWizardPages.h"

#include "PvImportExport/IEController.h"

#include "Platform/Ui/Draw.h"
#include "Platform/Ui/Format.h"
#include "Platform/Ui/Text.h"
#include "PvLib/LocaleText.h"
#include "Resources/ControlIds.h"
#include "Resources/TextIds.h"

#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QTreeWidget>

#include <array>
#include <filesystem>
#include <iterator>

using namespace ieids;

namespace {

// The position is the IETYPE value: CIETypeDlg::OnOK stores the chosen row as the type, so a text
// moved here without the enum would select another operation.
constexpr std::array<unsigned, 6> kTypeTexts{textid::IDS_IE_TYPE_WAB,          textid::IDS_IE_TYPE_CSV_IMPORT,
                                            textid::IDS_IE_TYPE_OUTLOOK_IMPORT, textid::IDS_IE_TYPE_ACCESS_IMPORT,
                                            textid::IDS_IE_TYPE_CSV_EXPORT,     textid::IDS_IE_TYPE_OUTLOOK_EXPORT};

// The order matters twice: the chosen row is stored as the category, and the category page offers
// the first n entries, so a count of 2 means phonebook and SMS.
constexpr std::array<unsigned, 6> kCategoryTexts{
    textid::IDS_IE_CATEGORY_PHONEBOOK, textid::IDS_IE_CATEGORY_SMS,  textid::IDS_IE_CATEGORY_ANNIVERSARY,
    textid::IDS_IE_CATEGORY_SCHEDULE,  textid::IDS_IE_CATEGORY_TODO, textid::IDS_IE_CATEGORY_RESERVED_CALL};

constexpr const char* kCsvFilter = "CSV Files (*.CSV *.csv)";
constexpr const char* kAccessFilter = "Access File (*.mdb)";
// Must stay in lower case, because EndsWithCsv lowers the letters of the path and not these.
constexpr const char* kCsvEnding = ".csv";

std::string Text(unsigned id)
{
    std::string text;
    LoadLocaleString(text, id);
    return text;
}

bool IsCsvType(int type)
{
    return type == IETYPE_CSV_IMPORT || type == IETYPE_CSV_EXPORT;
}

// Compares the last four characters and folds A to Z by hand, so the result does not depend on the
// locale. For "A.CSV" the comparison starts at index 5 - 4 = 1 and matches; "list.txt" fails at
// the first "t" after the dot. The length test comes first, as the unsigned subtraction would wrap
// for a shorter path.
bool EndsWithCsv(const std::string& path)
{
    const std::string ending = kCsvEnding;
    if (path.size() < ending.size())
        return false;
    for (size_t i = 0; i < ending.size(); ++i) {
        const char c = path[path.size() - ending.size() + i];
        if (static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) != ending[i])
            return false;
    }
    return true;
}

// Adds to a different ending instead of replacing it: "list.txt" becomes "list.txt.csv".
std::string WithCsvEnding(const std::string& path)
{
    return EndsWithCsv(path) ? path : path + kCsvEnding;
}

// "Import: " or "Export: " with the kind's name.
std::string KindTitle(const CIEController& controller)
{
    // Types other than the CSV export take the import text.
    const unsigned lead =
        controller.GetTypeInfo() == IETYPE_CSV_EXPORT ? textid::IDS_IE_TITLE_EXPORT : textid::IDS_IE_TITLE_IMPORT;
    return Text(lead) + Text(iewizard::CategoryTextId(controller.GetCategoryInfo()));
}

// A list cell shows line feeds as blanks.
QString Cell(const std::string& text)
{
    QString cell = ui::ToQ(text);
    cell.replace(QLatin1Char('\r'), QLatin1Char(' '));
    cell.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return cell;
}

// The browse and record buttons draw as the dialog's standard buttons do.
void StyleImageButton(CPvButtonEx& button, UINT bitmap)
{
    button.SetBitmaps(bitmap, ui::kMagenta, bitmap, ui::kMagenta);
    button.SetColor(CPvButton::BTNST_COLOR_BK_IN, CPvDialog::kButtonHot);
    button.SetColor(CPvButton::BTNST_COLOR_BK_FOCUS, CPvDialog::kButtonHot);
    button.SetColor(CPvButton::BTNST_COLOR_BK_OUT, CPvDialog::kButtonNormal);
}

// The list row chosen, or -1.
int SelectedRow(const QListWidget* list)
{
    return list ? list->currentRow() : -1;
}

} // namespace

namespace iewizard {

unsigned CategoryTextId(int category)
{
    if (category < 0 || category >= static_cast<int>(kCategoryTexts.size()))
        return 0;
    return kCategoryTexts[static_cast<size_t>(category)];
}

// With "list", the CSV export type and the folder "/home/u" there is no slash, so the name is
// joined to "/home/u/list" and then becomes "/home/u/list.csv". A text with a slash is kept as
// typed, relative or not, provided its folder exists; the file itself is not looked for.
std::optional<std::string> PathForNext(const std::string& text, int type, const std::string& currentDir)
{
    if (text.empty() || text.back() == '/')
        return std::nullopt;
    std::string path;
    const size_t slash = text.rfind('/');
    if (slash == std::string::npos) {
        path = currentDir;
        // The root folder already ends in a slash, so "/" and "list" give "/list" and not
        // "//list".
        if (path.empty() || path.back() != '/')
            path += '/';
        path += text;
    } else {
        // For "/list" the slash is at 0 and the part before it is empty, so the root is named
        // outright. The error_code overload makes a failed lookup count as no folder instead of
        // throwing.
        const std::string folder = slash == 0 ? std::string("/") : text.substr(0, slash);
        std::error_code error;
        if (!std::filesystem::is_directory(folder, error))
            return std::nullopt;
        path = text;
    }
    if (IsCsvType(type))
        path = WithCsvEnding(path);
    return path;
}

} // namespace iewizard

// ---- The operation.

CIETypeDlg::CIETypeDlg(QWidget* parent) : CIEPage(IDD_IE_TYPE, IDI_IE_TYPE, parent)
{
    OnClicked(ID_WIZNEXT, [this] { OnOK(); });
    OnNotify(IDC_IE_TYPE_LIST, ui::Notify::DoubleClicked, [this] { OnOK(); });
}

BOOL CIETypeDlg::OnInitDialog()
{
    CIEPage::OnInitDialog();
    if (auto* list = Item<QListWidget>(IDC_IE_TYPE_LIST)) {
        list->clear();
        for (unsigned id : kTypeTexts)
            list->addItem(ui::ToQ(Text(id)));
        list->setCurrentRow(0);
    }
    return TRUE;
}

// Serves the Next button and a double click alike. Without a chosen row the page stays open.
void CIETypeDlg::OnOK()
{
    const int row = SelectedRow(Item<QListWidget>(IDC_IE_TYPE_LIST));
    if (row < 0)
        return;
    if (m_controller)
        m_controller->SetTypeInfo(row);
    EndDialog(IDOK);
}

// ---- The kind of data.

CIECategoryDlg::CIECategoryDlg(UINT headerIcon, QWidget* parent) : CIEPage(IDD_IE_CATEGORY, headerIcon, parent)
{
    OnClicked(ID_WIZNEXT, [this] { OnNext(); });
    OnNotify(IDC_IE_CATEGORY_LIST, ui::Notify::DoubleClicked, [this] { OnNext(); });
}

BOOL CIECategoryDlg::OnInitDialog()
{
    CIEPage::OnInitDialog();
    if (!m_controller)
        return TRUE;
    struct ByType {
        unsigned title;
        unsigned prompt;
        int kinds;          // the first n categories
        unsigned nextText;  // 0: as the dialog base sets it
    };
    // Indexed by IETYPE. The entry for IETYPE_WAB is blank: it leaves the texts alone and offers
    // zero kinds, so OnNext would find no row.
    static constexpr std::array<ByType, 6> kByType{{
        {0, 0, 0, 0},
        {textid::IDS_IE_TITLE_CSV_IMPORT, textid::IDS_IE_PROMPT_IMPORT_KIND, 6, 0},
        {textid::IDS_IE_TITLE_OUTLOOK_IMPORT, textid::IDS_IE_PROMPT_IMPORT_KIND, 1, textid::IDS_BUTTON_FINISH},
        {textid::IDS_IE_TITLE_ACCESS_IMPORT, textid::IDS_IE_PROMPT_IMPORT_KIND, 2, 0},
        {textid::IDS_IE_TITLE_CSV_EXPORT, textid::IDS_IE_PROMPT_EXPORT_KIND, 6, 0},
        {textid::IDS_IE_TITLE_OUTLOOK_EXPORT, textid::IDS_IE_PROMPT_EXPORT_KIND, 1, textid::IDS_BUTTON_NEXT},
    }};
    const int type = m_controller->GetTypeInfo();
    if (type < 0 || type >= static_cast<int>(kByType.size()))
        return TRUE;
    const ByType& by = kByType[static_cast<size_t>(type)];
    if (by.title)
        SetWindowText(Text(by.title));
    if (by.prompt)
        SetDlgItemText(IDC_IE_CATEGORY_PROMPT, Text(by.prompt));
    if (by.nextText)
        SetDlgItemText(ID_WIZNEXT, Text(by.nextText));
    if (auto* list = Item<QListWidget>(IDC_IE_CATEGORY_LIST)) {
        list->clear();
        for (int i = 0; i < by.kinds; ++i)
            list->addItem(ui::ToQ(Text(kCategoryTexts[static_cast<size_t>(i)])));
        const int category = m_controller->GetCategoryInfo();
        // Keeps the earlier choice where the type still offers it. Category 4 from a CSV import is
        // outside the 2 kinds of the Access import, so row 0 is chosen instead.
        list->setCurrentRow(category >= 0 && category < by.kinds ? category : 0);
    }
    return TRUE;
}

void CIECategoryDlg::OnNext()
{
    const int row = SelectedRow(Item<QListWidget>(IDC_IE_CATEGORY_LIST));
    if (row < 0)
        return;
    if (m_controller)
        m_controller->SetCategoryInfo(row);
    EndDialog(IDOK);
}

// ---- The file.

CIEPathDlg::CIEPathDlg(UINT headerIcon, QWidget* parent) : CIEPage(IDD_IE_PATH, headerIcon, parent)
{
    OnClicked(IDC_IE_PATH_BROWSE, [this] { OnBrowse(); });
    OnClicked(ID_WIZNEXT, [this] { OnNext(); });
    OnClicked(ID_WIZBACK, [this] { OnBack(); });
    OnChanged(IDC_IE_PATH_EDIT, [this] { EnableDlgItem(ID_WIZNEXT, !GetDlgItemText(IDC_IE_PATH_EDIT).empty()); });
}

BOOL CIEPathDlg::OnInitDialog()
{
    CIEPage::OnInitDialog();
    if (!m_controller)
        return TRUE;
    const int type = m_controller->GetTypeInfo();
    const bool exporting = type == IETYPE_CSV_EXPORT;
    SetDlgItemText(IDC_IE_PATH_PROMPT,
                   Text(exporting ? textid::IDS_IE_PROMPT_EXPORT_FILE : textid::IDS_IE_PROMPT_IMPORT_FILE));
    SetWindowText(KindTitle(*m_controller));
    if (SubclassDlgItem(IDC_IE_PATH_BROWSE, m_browse))
        StyleImageButton(m_browse, IDB_IE_BROWSE);
    // The preview follows the CSV import's file page; the others end the wizard.
    SetDlgItemText(ID_WIZNEXT, Text(type == IETYPE_CSV_IMPORT ? textid::IDS_BUTTON_NEXT : textid::IDS_BUTTON_FINISH));
    // An answer given in the save dialog holds for one opening of the page.
    m_confirmed.clear();
    if (auto* edit = Item<QLineEdit>(IDC_IE_PATH_EDIT)) {
        // Typing is open for the CSV export alone; otherwise the text comes from the controller or
        // from OnBrowse.
        edit->setReadOnly(!exporting);
        edit->setText(ui::ToQ(m_controller->GetPathInfo()));
    }
    // Set here directly, because putting an empty text into an empty edit raises no change signal.
    EnableDlgItem(ID_WIZNEXT, !m_controller->GetPathInfo().empty());
    return TRUE;
}

void CIEPathDlg::OnBrowse()
{
    if (!m_controller)
        return;
    const int type = m_controller->GetTypeInfo();
    const QString currentDir = QDir::currentPath();
    QFileDialog chooser(type == IETYPE_ACCESS_IMPORT ? nullptr : this);
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    chooser.setDirectory(currentDir);
    if (type == IETYPE_CSV_EXPORT) {
        chooser.setAcceptMode(QFileDialog::AcceptSave);
        chooser.setFileMode(QFileDialog::AnyFile);
    } else {
        chooser.setAcceptMode(QFileDialog::AcceptOpen);
        chooser.setFileMode(QFileDialog::ExistingFile);
    }
    chooser.setNameFilter(QString::fromLatin1(type == IETYPE_ACCESS_IMPORT ? kAccessFilter : kCsvFilter));
    if (type == IETYPE_ACCESS_IMPORT)
        chooser.setDefaultSuffix(QStringLiteral("mdb"));
    const bool chosen = chooser.exec() == QDialog::Accepted && !chooser.selectedFiles().isEmpty();
    // Put back after a cancel as well, hence before the early return: OnNext joins bare names to
    // the process's current folder, so that must not move with the dialog.
    QDir::setCurrent(currentDir);
    if (!chosen)
        return;
    std::string path = chooser.selectedFiles().front().toStdString();
    // For "/d/list" m_confirmed stays empty and the path becomes "/d/list.csv", so OnNext asks if
    // that file exists. A chosen "/d/list.csv" is remembered and passes without a second question.
    if (type == IETYPE_CSV_EXPORT) {
        // The save dialog asked about the file it was given; a file that
        // gets its ending only here has not been asked about.
        m_confirmed = EndsWithCsv(path) ? path : std::string();
        path = WithCsvEnding(path);
    }
    EnableDlgItem(ID_WIZNEXT, true);
    SetDlgItemText(IDC_IE_PATH_EDIT, path);
}

void CIEPathDlg::RefusePath()
{
    if (auto* edit = Item<QLineEdit>(IDC_IE_PATH_EDIT)) {
        edit->setFocus(Qt::OtherFocusReason);
        edit->selectAll();
    }
}

// A refused path or a declined replacement keeps the page open and stores nothing; the controller
// gets the path as the last step before closing.
void CIEPathDlg::OnNext()
{
    if (!m_controller)
        return;
    const std::string text = GetDlgItemText(IDC_IE_PATH_EDIT);
    if (text.empty())
        return;
    const int type = m_controller->GetTypeInfo();
    const std::optional<std::string> path = iewizard::PathForNext(text, type, QDir::currentPath().toStdString());
    if (!path) {
        RefusePath();
        return;
    }
    // An export empties the file it writes: an existing one is replaced only
    // when the user says so (once: the save dialog may have asked already).
    std::error_code error;
    // Compares the finished path, with its folder and ending, so a name edited after browsing no
    // longer equals m_confirmed and is asked about when the file exists.
    if (type == IETYPE_CSV_EXPORT && *path != m_confirmed && std::filesystem::exists(*path, error)) {
        const std::string question = ui::FormatResourceText(textid::IDS_IE_REPLACE_FILE, {*path});
        if (MessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES) {
            RefusePath();
            return;
        }
    }
    m_controller->SetPathInfo(*path);
    EndDialog(ID_WIZNEXT);
}

// Without the clearing, the old path would fill the edit at the next opening, even after another
// kind of data was chosen.
void CIEPathDlg::OnBack()
{
    if (m_controller)
        m_controller->SetPathInfo(std::string());
    EndDialog(ID_WIZBACK);
}

// ---- The preview.

CIEFieldDlg::CIEFieldDlg(UINT headerIcon, QWidget* parent) : CIEPage(IDD_IE_FIELD, headerIcon, parent)
{
    // Records count from 0. With 3 rows the last is 2, where 2 + 1 < 3 fails and the next button
    // does nothing; at 0 the previous button does nothing, so neither steps outside the rows.
    OnClicked(IDC_IE_FIELD_PREVIOUS, [this] {
        if (m_record > 0)
            ShowRecord(m_record - 1);
    });
    OnClicked(IDC_IE_FIELD_NEXT, [this] {
        if (m_csv && m_record + 1 < m_csv->GetRowCount())
            ShowRecord(m_record + 1);
    });
    OnClicked(ID_WIZBACK, [this] { EndDialog(ID_WIZBACK); });
    OnClicked(ID_WIZFINISH, [this] { EndDialog(IDOK); });
}

BOOL CIEFieldDlg::OnInitDialog()
{
    CIEPage::OnInitDialog();
    if (SubclassDlgItem(IDC_IE_FIELD_PREVIOUS, m_previous))
        StyleImageButton(m_previous, IDB_IE_PREVIOUS_RECORD);
    if (SubclassDlgItem(IDC_IE_FIELD_NEXT, m_next))
        StyleImageButton(m_next, IDB_IE_NEXT_RECORD);
    SetDlgItemText(IDC_IE_FIELD_PROMPT, Text(textid::IDS_IE_PROMPT_PREVIEW));
    if (m_controller)
        SetWindowText(KindTitle(*m_controller));
    auto* list = Item<QTreeWidget>(IDC_IE_FIELD_LIST);
    if (list) {
        list->clear();
        list->setSelectionBehavior(QAbstractItemView::SelectRows);
        list->setAllColumnsShowFocus(true);
        list->setColumnCount(2);
        list->setHeaderLabels({ui::ToQ(Text(textid::IDS_IE_HEADER_FIELD)), ui::ToQ(Text(textid::IDS_IE_HEADER_VALUE))});
        list->setColumnWidth(0, 150);
        list->setColumnWidth(1, 250);
        if (m_csv) {
            // ShowRecord fills in the values of these lines and adds none, so they must exist
            // before it is called below.
            for (const std::string& name : m_csv->GetHeaderNames())
                new QTreeWidgetItem(list, QStringList{Cell(name)});
        }
    }
    ShowRecord(0);
    return TRUE;
}

void CIEFieldDlg::ShowRecord(int record)
{
    m_record = record;
    const int rows = m_csv ? m_csv->GetRowCount() : 0;
    // The counter gets a number that starts at 1: record 0 of 5 rows passes 1 and 5.
    SetDlgItemText(IDC_IE_FIELD_COUNTER, ui::FormatResourceText(textid::IDS_IE_RECORD_COUNTER, {record + 1, rows}));
    auto* list = Item<QTreeWidget>(IDC_IE_FIELD_LIST);
    if (!list || !m_csv || record < 0 || record >= rows)
        return;
    const csv::Row& row = *std::next(m_csv->GetRows().begin(), record);
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        // A record can be shorter than the header. With 3 names and 2 cells the third line is set
        // to empty, which also wipes the previous record's value; cells beyond the header are not
        // shown.
        const std::string cell = i < static_cast<int>(row.size()) ? row[static_cast<size_t>(i)] : std::string();
        list->topLevelItem(i)->setText(1, Cell(cell));
    }
}
