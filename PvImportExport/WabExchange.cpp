/*
 * Moves entries between the phonebook and the address book through one nine-column row. Both RowOf
 * overloads fill the same column order, and the number test and the two copies read it back by
 * index. CopyToAddressBook leaves the writing to CWabObj, while CopyToPhonebook builds a PC entry
 * and either saves it or has it copied to the other store. Neither copy runs PassesNumberTest, so
 * a caller that needs the test makes it first.
 */
#include "PvImportExport/WabExchange.h"

#include "PvImportExport/WabObj.h"

#include "PvData/Phonebook.h"
#include "PvLib/LocaleText.h"
#include "Resources/TextIds.h"

#include <memory>

namespace wabexchange {

namespace {

// Must match the order of both RowOf lists; kMobile to kOther stay adjacent because
// PassesNumberTest loops over that range.
enum : size_t { kName, kMobile, kHome, kOffice, kFax, kOther, kEmail, kUrl, kMemo };

} // namespace

Row RowOf(const CPhonebookItem& item)
{
    return {item.GetName(), item.GetPhone(), item.GetHome(), item.GetOffice(), item.GetFax(),
            item.GetOther(), item.GetEmail(), item.GetURL(),  item.GetMemo()};
}

Row RowOf(const contacts::Contact& c)
{
    return {c.name, c.mobile, c.home, c.office, c.fax, c.other, c.email, c.url, c.memo};
}

bool PassesNumberTest(const Row& row)
{
    // Stays false when the five numbers are empty, so a row with just a name and an e-mail fails.
    bool any = false;
    for (size_t i = kMobile; i <= kOther; ++i) {
        if (row[i].empty())
            continue;
        if (!CTelephone::IsValidTelNo(row[i]))
            return false;
        any = true;
    }
    return any;
}

bool CopyToAddressBook(const CPhonebookItem& item, CWabObj& book)
{
    Row row = RowOf(item);
    if (row[kName].empty())
        LoadLocaleString(row[kName], textid::IDS_NO_NAME);
    return book.AddNewEntry(false, row[kName], row[kEmail], row[kMobile], row[kHome], row[kOffice], row[kFax],
                            row[kOther], row[kUrl], row[kMemo]);
}

bool CopyToPhonebook(const Row& row, STORAGE store)
{
    auto entry = std::make_unique<CPhonebookItem>(STORAGE_PC);
    entry->SetName(row[kName]);
    entry->SetPhone(CTelephone(row[kMobile]), -1);
    entry->SetHome(CTelephone(row[kHome]), -1);
    entry->SetOffice(CTelephone(row[kOffice]), -1);
    entry->SetFax(CTelephone(row[kFax]), -1);
    entry->SetOther(CTelephone(row[kOther]), -1);
    entry->SetEmail(row[kEmail]);
    entry->SetURL(row[kUrl]);
    entry->SetMemo(row[kMemo]);
    if (store == STORAGE_PC)
        return CPvItem::Save(entry);
    // The unlisted entry is the source of the data library's own copy, which
    // cuts to the target's limits and splits for the SIM.
    return entry->Copy(store) != nullptr;
}

} // namespace wabexchange
