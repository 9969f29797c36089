#include "PvOutlookImpExp/OutlookItemManager.h"

#include "PvOutlookImpExp/ContactRules.h"

#include "Platform/Contacts/ContactStore.h"
#include "Platform/Win/MessageBox.h"
#include "Platform/Win/Paths.h"
#include "Platform/Win/Settings.h"
#include "PvData/DataInterface.h"
#include "PvData/Document.h"
#include "PvData/Phonebook.h"
#include "PvLib/LocaleText.h"
#include "Resources/TextIds.h"
#include "VLMGSMAPI/GsmBase.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace {

// The progress window of one run: the range and positions sent as the run
// goes, and the OK command that closes it on every way out of the run.
class ProgressReports {
public:
    explicit ProgressReports(HWND window) : m_window(window) {}
    ~ProgressReports() { SendMessage(m_window, WM_COMMAND, IDOK, 0); }
    ProgressReports(const ProgressReports&) = delete;
    ProgressReports& operator=(const ProgressReports&) = delete;

    void Range(size_t count) const { SendMessage(m_window, WM_IEWAIT_SETRANGE, 0, static_cast<LPARAM>(count)); }
    void Done(size_t count) const { SendMessage(m_window, WM_IEWAIT_SETPOS, 0, static_cast<LPARAM>(count)); }

private:
    HWND m_window;
};

void Tell(unsigned id)
{
    AfxMessageBox2(id, MB_OK | MB_ICONWARNING);
}

// A folder the exchange can work on: one that is there as a folder, or (for a
// write) not there yet.
bool UsableFolder(const std::string& folder, bool forWrite)
{
    std::error_code error;
    const auto status = std::filesystem::status(folder, error);
    if (status.type() == std::filesystem::file_type::not_found)
        return forWrite;
    return status.type() == std::filesystem::file_type::directory;
}

contacts::Contact ContactOf(const CPhonebookItem& item)
{
    contacts::Contact c;
    c.name = item.GetName();
    c.mobile = item.GetPhone();
    c.home = item.GetHome();
    c.office = item.GetOffice();
    c.other = item.GetOther();
    c.fax = item.GetFax();
    c.email = item.GetEmail();
    c.url = item.GetURL();
    c.memo = item.GetMemo();
    return c;
}

// A display name the card carries for its first e-mail, written by mail
// programs that keep one.
std::string DisplayNameOf(const contacts::Contact& c)
{
    for (const contacts::Property& p : c.kept) {
        if (p.name == "X-EMAIL1-DISPLAYNAME")
            return p.value;
    }
    return {};
}

std::unique_ptr<CPhonebookItem> EntryOf(const contacts::Contact& c, const GSM_PB_RESTRICTION& limits)
{
    using namespace contactrules;
    const int numberLength = static_cast<int>(limits.numberLength);
    // Cut in UTF-8 bytes, on character boundaries, so that no stored text passes
    // the store's limit whatever characters it holds.
    std::string email = c.email.empty() ? ExtractEmail2(DisplayNameOf(c)) : ExtractEmail(c.email);
    auto item = std::make_unique<CPhonebookItem>(STORAGE_PC);
    item->SetName(CutUtf8(c.name, static_cast<int>(limits.textLength)));
    item->SetPhone(DialNumber(c.mobile, numberLength), -1);
    item->SetHome(DialNumber(c.home, numberLength), -1);
    item->SetOffice(DialNumber(c.office, numberLength), -1);
    item->SetEmail(CutUtf8(email, static_cast<int>(limits.emailLength)));
    item->SetFax(DialNumber(c.fax, numberLength), -1);
    item->SetOther(DialNumber(c.other, numberLength), -1);
    item->SetURL(CutUtf8(c.url, static_cast<int>(limits.urlLength)));
    item->SetMemo(CutUtf8(c.memo, static_cast<int>(limits.memoLength)));
    return item;
}

bool SaveEntry(std::unique_ptr<CPhonebookItem>& item)
{
    try {
        return CPvItem::Save(item);
    } catch (const _gsm_error&) {
        return false;
    }
}

} // namespace

std::string OutlookItemManager::ContactsFolder()
{
    const std::string chosen = CSettings::Instance().GetString(kSettingsSection, kFolderName, "");
    if (!chosen.empty())
        return chosen;
    return (std::filesystem::path(winpath::UserDataDir()) / "Contacts").string();
}

bool OutlookItemManager::SetContactsFolder(const std::string& folder)
{
    return CSettings::Instance().SetString(kSettingsSection, kFolderName, folder);
}

int OutlookItemManager::WriteAddressBook()
{
    const contacts::ContactFolder folder(ContactsFolder());
    if (!UsableFolder(folder.Folder(), true)) {
        Tell(textid::IDS_OUTLOOK_NOT_AVAILABLE);
        return 0;
    }
    CPvDoc* document = m_document ? m_document : CPvDoc::GetInstance();
    std::vector<CPvItem*> items;
    if (document) {
        // The PC entries, then the phone's, then the SIM's.
        for (STORAGE store : {STORAGE_PC, STORAGE_PHONE, STORAGE_SIM}) {
            std::vector<CPvItem*> ofStore;
            document->GetPhonebookData(store, ofStore);
            items.insert(items.end(), ofStore.begin(), ofStore.end());
        }
    }
    if (items.empty()) {
        Tell(textid::IDS_NO_PHONEBOOK_TO_EXPORT);
        return 0;
    }

    // Every entry is written as a contact of its own, also when the folder
    // holds an equal one already.
    const ProgressReports progress(m_progress);
    progress.Range(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        progress.Done(i + 1);
        contacts::Contact contact = ContactOf(*static_cast<const CPhonebookItem*>(items[i]));
        if (!folder.Write(contact)) {
            Tell(textid::IDS_CONTACTS_EXPORT_STOPPED);
            return 0;
        }
    }
    return 1;
}

int OutlookItemManager::ReadAddressBook()
{
    const contacts::ContactFolder folder(ContactsFolder());
    std::vector<contacts::Contact> read;
    if (!UsableFolder(folder.Folder(), false) || !folder.ReadAll(read)) {
        Tell(textid::IDS_OUTLOOK_NOT_AVAILABLE);
        return 0;
    }
    GSM_PB_RESTRICTION limits{};
    GetPbRestriction(STORAGE_PC, limits);

    const ProgressReports progress(m_progress);
    if (!read.empty())
        progress.Range(read.size());
    for (size_t i = 0; i < read.size(); ++i) {
        progress.Done(i + 1);
        if (read[i].name.empty() || read[i].isGroup)
            continue;
        std::unique_ptr<CPhonebookItem> item = EntryOf(read[i], limits);
        if (!SaveEntry(item)) {
            Tell(textid::IDS_CONTACTS_IMPORT_STOPPED);
            return 0;
        }
    }
    return 1;
}
