/*
 * Holds one vCard address book in memory and writes it back whole for each contact added. The
 * constructor reads the file into m_contacts and turns the read status into m_opened and m_error,
 * and AddNewEntry works only with the first set and the second clear.
 */
#include "PvImportExport/WabObj.h"

#include "Platform/Win/Paths.h"
#include "Platform/Win/Settings.h"

#include <filesystem>

std::string CWabObj::AddressBookFile()
{
    const std::string chosen = CSettings::Instance().GetString(kSettingsSection, kFileName, "");
    if (!chosen.empty())
        return chosen;
    return (std::filesystem::path(winpath::UserDataDir()) / "addressbook.vcf").string();
}

bool CWabObj::SetAddressBookFile(const std::string& path)
{
    return CSettings::Instance().SetString(kSettingsSection, kFileName, path);
}

CWabObj::CWabObj(std::string path) : m_path(std::move(path))
{
    const contacts::StoreStatus status = contacts::ReadAddressBook(m_path, m_contacts);
    switch (status.error) {
    case contacts::StoreError::kNone:
    case contacts::StoreError::kMissing:
        m_opened = true;
        break;
    case contacts::StoreError::kNotVCard:
        // Counts as opened, yet m_error makes AddNewEntry refuse, so a file of another kind is not
        // replaced by a vCard file.
        m_opened = true;
        m_error = true;
        break;
    default:
        m_opened = false;
        break;
    }
}

void CWabObj::LoadWABContents(std::vector<const contacts::Contact*>& rows) const
{
    // The pointers lead into m_contacts: they end with this object, and a later AddNewEntry may
    // move the contacts and leave them dangling.
    rows.clear();
    for (const contacts::Contact& c : m_contacts) {
        if (!c.isGroup)
            rows.push_back(&c);
    }
}

bool CWabObj::AddNewEntry(bool nameAndMobileOnly, const std::string& name, const std::string& email,
                          const std::string& mobile, const std::string& home, const std::string& business,
                          const std::string& businessFax, const std::string& other, const std::string& homePage,
                          const std::string& comment)
{
    if (!m_opened || m_error)
        return false;
    contacts::Contact c;
    c.uid = contacts::NewUid();
    c.name = name;
    c.mobile = mobile;
    if (!nameAndMobileOnly) {
        c.home = home;
        c.office = business;
        c.fax = businessFax;
        c.other = other;
        c.email = email;
        c.url = homePage;
        c.memo = comment;
    }
    // The writer takes the whole list, so the contact goes in first; pop_back then keeps memory
    // equal to the file when writing fails.
    m_contacts.push_back(std::move(c));
    if (!contacts::WriteAddressBook(m_path, m_contacts)) {
        m_contacts.pop_back();
        return false;
    }
    return true;
}
