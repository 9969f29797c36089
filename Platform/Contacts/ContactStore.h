#pragma once
// The two places contacts are kept on a Linux desktop:
// - a contacts folder: a folder of vCard files, one contact a file (the layout
//   command-line address books and CardDAV sync tools share), each file named
//   after its contact's UID;
// - an address book: one vCard file the user picks, read and written whole.
// Every write goes to a temporary file in the same folder that is renamed over
// the old one, so a failure leaves the old file as it was.
#include "Platform/Contacts/ContactsApi.h"
#include "Platform/Contacts/VCard.h"

#include <cstddef>
#include <string>
#include <vector>

namespace contacts {

// The largest vCard file read; larger ones are refused, not read in part.
constexpr size_t kMaxVCardFileBytes = 64u << 20;

enum class StoreError {
    kNone,
    kMissing,     // no such file or folder
    kUnreadable,  // it cannot be opened or read, or it is no regular file or folder
    kTooLarge,    // beyond kMaxVCardFileBytes
    kNotVCard,    // text without any card
    kUnwritable,  // the new file cannot be written or renamed into place
};

struct StoreStatus {
    StoreError error = StoreError::kNone;
    int sysError = 0; // errno where the system gave one
    explicit operator bool() const { return error == StoreError::kNone; }
};

// Every card of an address book file. An empty file is an empty address book.
// Cards without a UID get a new one, kept when the book is written again.
CONTACTS_API StoreStatus ReadAddressBook(const std::string& path, std::vector<Contact>& contacts);
// Replaces the address book with these cards.
CONTACTS_API StoreStatus WriteAddressBook(const std::string& path, const std::vector<Contact>& contacts,
                                          Version version = Version::k30);

class CONTACTS_API ContactFolder {
public:
    explicit ContactFolder(std::string folder);

    const std::string& Folder() const { return m_folder; }

    // Every contact of the folder's .vcf files, in file-name order; `file` says
    // where each came from. Hidden files (temporary files among them) are passed
    // over, and so is a file that cannot be read or holds no card (counted in
    // `unreadable`).
    StoreStatus ReadAll(std::vector<Contact>& contacts, size_t* unreadable = nullptr) const;

    // Writes one contact: a contact read from a file goes back to that file, a new
    // one gets a UID (when it has none) and the file named after it. The folder is
    // made when it is missing.
    StoreStatus Write(Contact& contact, Version version = Version::k30) const;

    // The file name a UID gives: the UID itself where it is a plain file name,
    // otherwise a hash of it.
    static std::string FileNameFor(const std::string& uid);

private:
    std::string m_folder;
};

} // namespace contacts
