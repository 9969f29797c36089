#pragma once
// The address book the exchange dialog works with: one vCard file that the
// user picks, read whole when it is opened and written whole (a temporary
// file renamed over it) for every contact added.
#include "PvImportExport/PvImportExportApi.h"

#include "Platform/Contacts/ContactStore.h"

#include <string>
#include <vector>

class PVIMPORTEXPORT_API CWabObj {
public:
    // Where the chosen file is kept in the settings; by default it is
    // "addressbook.vcf" in the user's data folder.
    static constexpr const char* kSettingsSection = "1.0\\Tarvell\\Settings\\Contacts";
    static constexpr const char* kFileName = "AddressBookFile";
    static std::string AddressBookFile();
    static bool SetAddressBookFile(const std::string& path);

    // Opens the file. A file that is not there yet is an empty address book,
    // made by the first contact added.
    explicit CWabObj(std::string path);
    virtual ~CWabObj() = default;
    // One object owns one open address book.
    CWabObj(const CWabObj&) = delete;
    CWabObj& operator=(const CWabObj&) = delete;

    const std::string& Path() const { return m_path; }
    // The file could not be read (it is no regular file, or unreadable, or too large).
    bool NotOpened() const { return !m_opened; }
    // The file was read but holds no card.
    bool NotRead() const { return m_error; }

    // The persons of the address book, in file order (groups are left out).
    void LoadWABContents(std::vector<const contacts::Contact*>& rows) const;

    // Adds one contact and writes the file; false, and the file left as it
    // was, when it could not be written. With nameAndMobileOnly only the name
    // and the mobile number are taken.
    bool AddNewEntry(bool nameAndMobileOnly, const std::string& name, const std::string& email,
                     const std::string& mobile, const std::string& home, const std::string& business,
                     const std::string& businessFax, const std::string& other, const std::string& homePage,
                     const std::string& comment);

private:
    std::string m_path;
    bool m_opened = false;
    bool m_error = false;
    std::vector<contacts::Contact> m_contacts;
};
