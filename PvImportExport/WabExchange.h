#pragma once
// What the address-book exchange does apart from its window: the nine columns
// of an entry or a contact, the number test that allows a copy, and the
// copies in both directions.
#include "PvImportExport/PvImportExportApi.h"

#include "PvData/Types.h"
#include "Platform/Contacts/VCard.h"

#include <array>
#include <string>

class CPhonebookItem;
class CWabObj;

namespace wabexchange {

constexpr int kColumns = 9;
using Row = std::array<std::string, kColumns>;   // name, mobile, home, office, fax, other, e-mail, URL, memo

PVIMPORTEXPORT_API Row RowOf(const CPhonebookItem& item);
PVIMPORTEXPORT_API Row RowOf(const contacts::Contact& contact);

// A row may be copied when at least one of its five numbers is there and
// every number that is there holds only dial characters.
PVIMPORTEXPORT_API bool PassesNumberTest(const Row& row);

// The entry as a new contact of the address book; an entry without a name
// goes in under the no-name text. False when the file could not be written.
PVIMPORTEXPORT_API bool CopyToAddressBook(const CPhonebookItem& item, CWabObj& book);

// The contact as a new entry of the store. Into the phone or the SIM it goes
// the way the data library copies an entry there (the store's limits, one SIM
// entry per number). False when nothing was added; a phone error is thrown.
PVIMPORTEXPORT_API bool CopyToPhonebook(const Row& row, STORAGE store);

} // namespace wabexchange
