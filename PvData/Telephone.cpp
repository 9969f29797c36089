// Phone numbers and byte-budget strings.
#include "PvData/Telephone.h"

#include "PvData/Phonebook.h"

#include "PvLib/TextConvert.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

// Reduces text to dialable characters, decides when two numbers count as the same, and finds a
// number's owner in the phonebook. Both constructors shown go through Filter; IsEqual drives
// FindOwner, on which GetName and GetEmail rest. Truncate stands apart and cuts a string to a
// budget of UTF-8 bytes.
constexpr const char kDialable[] = "0123456789*#P+";
constexpr size_t kShortNumber = 9;

// The UTF-8 length of the sequence that starts with this byte; 1 for a byte
// that starts none (it is counted alone).
size_t SequenceLength(unsigned char lead)
{
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    // 0xF5 to 0xFF also end up here and count as single bytes.
    if (lead >= 0xE0)
        return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC2)
        return 2;
    return 1;
}

// The first entry, SIM first, then phone, then PC, that owns the number.
const CPhonebookItem* FindOwner(const CTelephone& number)
{
    const CPhonebook& book = CPhonebook::Instance();
    for (STORAGE store : {STORAGE_SIM, STORAGE_PHONE, STORAGE_PC}) {
        for (const auto& listed : book.Items()) {
            if (listed->GetStorage() != store)
                continue;
            const auto& entry = static_cast<const CPhonebookItem&>(*listed);
            if (entry.GetPhone().IsEqual(number) || entry.GetHome().IsEqual(number)
                || entry.GetOffice().IsEqual(number))
                return &entry;
        }
    }
    return nullptr;
}

} // namespace

std::string CTelephone::Filter(const char* text, size_t length)
{
    std::string kept;
    for (size_t i = 0; i < length; ++i) {
        // A lower-case p is kept as P: "+49 (30) 12p3" becomes "+493012P3".
        const char c = text[i] == 'p' ? 'P' : text[i];
        if (IsValidTelNo(c))
            kept += c;
    }
    return kept;
}

CTelephone::CTelephone(const std::string& text)
    : std::string(Filter(text.data(), text.size()))
{
}

CTelephone::CTelephone(const char* text)
    : std::string(text ? Filter(text, std::strlen(text)) : std::string())
{
}

long CTelephone::GetType() const
{
    return !empty() && front() == '+' ? kTypeInternational : kTypeOther;
}

bool CTelephone::IsValidTelNo(char c)
{
    // strchr also finds the terminating null, so that character is ruled out first.
    return c != '\0' && std::strchr(kDialable, c) != nullptr;
}

bool CTelephone::IsValidTelNo(const std::string& text)
{
    for (char c : text) {
        if (!IsValidTelNo(c))
            return false;
    }
    return true;
}

bool CTelephone::IsEqual(const CTelephone& other) const
{
    // Without this an empty number would match every entry with a blank field.
    if (empty() || other.empty())
        return false;
    size_t same = 0;
    while (same < size() && same < other.size() && (*this)[size() - 1 - same] == other[other.size() - 1 - same])
        ++same;
    // "+493012345678" and "03012345678" share their last 10 characters and are equal, as one has
    // at most 9 left over. Below 9 shared characters only identical numbers match: "110" is not
    // "0110".
    if (same >= kShortNumber)
        return size() - same <= kShortNumber || other.size() - same <= kShortNumber;
    return same == size() && same == other.size();
}

bool CTelephone::GetName(std::string& name) const
{
    name.clear();
    const CPhonebookItem* owner = FindOwner(*this);
    if (!owner || owner->GetName().empty())
        return false;
    name = owner->GetName();
    return true;
}

// Only the first owner is asked; if it has no address, later entries are not tried.
bool CTelephone::GetEmail(std::string& mail) const
{
    mail.clear();
    const CPhonebookItem* owner = FindOwner(*this);
    if (!owner)
        return false;
    for (char c : owner->GetEmail()) {
        if (c != ' ')
            mail += c;
    }
    return !mail.empty();
}

void CGSMString::Truncate(int n)
{
    if (n < 1) {
        clear();
        return;
    }
    std::string utf8;
    PVLIB_GetU8sFromStr(*this, utf8);
    size_t keep = 0;
    while (keep < utf8.size()) {
        // The minimum keeps a sequence cut off at the end of the text from reaching past it.
        const size_t length = std::min(SequenceLength(static_cast<unsigned char>(utf8[keep])), utf8.size() - keep);
        // With n = 4, two letters and a three-byte character need 5, so only the letters stay.
        if (keep + length > static_cast<size_t>(n))
            break;
        keep += length;
    }
    if (keep == utf8.size())
        return;   // fits: left as it was
    utf8.resize(keep);
    std::string ansi;
    PVLIB_GetStrFromU8s(utf8, ansi);
    assign(ansi);
}
