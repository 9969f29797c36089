#include "Platform/Contacts/VCard.h"

#include "Platform/Contacts/VCardLines.h"
#include "Platform/Win/CodePage.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <memory>
#include <sys/random.h>

namespace contacts {
namespace {

using lines::ContentLine;

// How the nine fields are written and read: one line per field. A TEL goes to the
// first field in this order whose type it carries (so "work,fax" is the fax, not the
// office number, and "work,cell" the mobile); a TEL that no free field takes lands
// in `other` when that is still empty, and is kept as it is otherwise.
struct FieldRule {
    const char* property;
    const char* telType;      // the TEL type that picks the field; nullptr: any number
    const char* types30;      // TYPE written in 3.0 (nullptr: none)
    const char* types40;      // TYPE written in 4.0
    bool text;                // escaped as text (commas and semicolons too)
    std::string Contact::*field;
};

const FieldRule kFields[] = {
    {"FN", nullptr, nullptr, nullptr, true, &Contact::name},
    {"TEL", "fax", "work,fax", "work,fax", false, &Contact::fax},
    {"TEL", "cell", "cell", "cell", false, &Contact::mobile},
    {"TEL", "work", "work", "work", false, &Contact::office},
    {"TEL", "home", "home", "home", false, &Contact::home},
    {"TEL", nullptr, "other", "other", false, &Contact::other},
    {"EMAIL", nullptr, "internet", nullptr, true, &Contact::email},
    {"URL", nullptr, nullptr, nullptr, false, &Contact::url},
    {"NOTE", nullptr, nullptr, nullptr, true, &Contact::memo},
};

// The longest character-set name taken from a card; longer ones are no set.
constexpr size_t kMaxCharsetName = 40;
// The most character sets one text opens (UTF-8 is one of them).
constexpr size_t kMaxCharsets = 16;

bool HasType(const std::vector<std::string>& types, std::string_view type)
{
    return std::find(types.begin(), types.end(), type) != types.end();
}

bool IsCharsetName(const std::string& name)
{
    return !name.empty() && name.size() <= kMaxCharsetName && std::all_of(name.begin(), name.end(), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.' || c == ':';
           });
}

bool IsBinary(const ContentLine& line)
{
    const std::string* enc = lines::Param(line, "ENCODING");
    return enc && (lines::EqualsIgnoreCase(*enc, "BASE64") || lines::EqualsIgnoreCase(*enc, "B"));
}

// Line breaks as "\n" alone, as the phone's texts hold them.
std::string OneLineBreak(std::string text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// "Dr. John Q. Public, Esq." from N's family;given;additional;prefix;suffix.
std::string NameFromN(const std::string& decoded)
{
    const std::vector<std::string> parts = lines::SplitStructured(decoded);
    static const size_t kOrder[] = {3, 1, 2, 0, 4};
    std::string name;
    for (size_t index : kOrder) {
        if (index >= parts.size() || parts[index].empty())
            continue;
        if (!name.empty())
            name += ' ';
        name += parts[index];
    }
    return OneLineBreak(name);
}

// The values of one text's cards as UTF-8, with each character set the cards name
// opened once for the whole text.
class Values {
public:
    // The value still escaped: quoted-printable decoded and a named character set
    // converted. An unknown set is read as if none were named.
    std::string Decoded(const ContentLine& line)
    {
        std::string bytes = line.value;
        if (const std::string* enc = lines::Param(line, "ENCODING"); enc && lines::EqualsIgnoreCase(*enc, "QUOTED-PRINTABLE"))
            bytes = lines::DecodeQuotedPrintable(bytes);
        if (const std::string* charset = lines::Param(line, "CHARSET"))
            if (codepage::CharsetDecoder* decoder = DecoderFor(*charset))
                return decoder->ToUtf8(bytes);
        return Clean(bytes);
    }

    std::string Text(const ContentLine& line) { return OneLineBreak(lines::Unescape(Decoded(line))); }

    // Valid UTF-8 whatever came in. Text that is no UTF-8 and names no set of its
    // own was written in the ANSI code page (as desktop programs wrote 2.1 cards);
    // in a UTF-8 locale its bad sequences become U+FFFD.
    std::string Clean(const std::string& bytes)
    {
        std::string out = DecoderFor("UTF-8")->ToUtf8(bytes);
        return out == bytes || m_ansiIsUtf8 ? out : codepage::AnsiToUtf8(bytes);
    }

    // The kept form of a line: decoded where 2.1 encoded it, so it can be written
    // in any version.
    Property Keep(const ContentLine& line)
    {
        Property p;
        p.group = line.group;
        p.name = line.name;
        p.binary = IsBinary(line);
        for (const auto& [name, value] : line.params) {
            if (name == "ENCODING" || name == "CHARSET")
                continue;
            // A parameter value holds no double quote in any version (only a damaged card has one).
            std::string clean = Clean(value);
            clean.erase(std::remove(clean.begin(), clean.end(), '"'), clean.end());
            p.params.emplace_back(name, std::move(clean));
        }
        if (p.binary) {
            for (char c : line.value)
                if (!std::isspace(static_cast<unsigned char>(c)))
                    p.value += c;
        } else {
            const bool encoded = lines::Param(line, "ENCODING") || lines::Param(line, "CHARSET");
            p.value = encoded ? lines::Escape(Decoded(line), false, false) : Clean(line.value);
        }
        return p;
    }

private:
    // Null for a set iconv does not know, a name that is no set's, or beyond the
    // first kMaxCharsets sets of a text.
    codepage::CharsetDecoder* DecoderFor(const std::string& charset)
    {
        if (!IsCharsetName(charset))
            return nullptr;
        const std::string key = lines::Upper(charset);
        for (auto& [name, decoder] : m_decoders)
            if (name == key)
                return decoder->ok() ? decoder.get() : nullptr;
        if (m_decoders.size() >= kMaxCharsets)
            return nullptr;
        m_decoders.emplace_back(key, std::make_unique<codepage::CharsetDecoder>(charset));
        return m_decoders.back().second->ok() ? m_decoders.back().second.get() : nullptr;
    }

    std::vector<std::pair<std::string, std::unique_ptr<codepage::CharsetDecoder>>> m_decoders;
    const bool m_ansiIsUtf8 = lines::EqualsIgnoreCase(codepage::AnsiCodeSet(), "UTF-8");
};

class CardBuilder {
public:
    explicit CardBuilder(Values& values) : m_values(&values) {}

    void Add(const ContentLine& line)
    {
        const std::string& name = line.name;
        if (name == "VERSION" || name == "PRODID")
            return;
        if (name == "UID" && m_contact.uid.empty()) {
            m_contact.uid = m_values->Text(line);
            return;
        }
        if ((name == "KIND" || name == "X-ADDRESSBOOKSERVER-KIND") && lines::EqualsIgnoreCase(m_values->Text(line), "group")) {
            m_contact.isGroup = true;
            return;
        }
        if (name == "N" && m_nameFromN.empty())
            m_nameFromN = NameFromN(m_values->Decoded(line));
        const bool mapped = std::any_of(std::begin(kFields), std::end(kFields), [&](const FieldRule& r) { return name == r.property; });
        if (mapped) {
            std::string text = m_values->Text(line);
            if (text.empty())
                return; // an empty name or number says nothing, and takes no field from the next one
            if (name == "FN" && m_hasFn)
                return; // one name: a second FN (another language) is not kept either
            if (name == "FN")
                m_hasFn = true;
            if (name == "TEL" ? TakeNumber(line, std::move(text)) : TakeField(line, std::move(text)))
                return;
        }
        m_contact.kept.push_back(m_values->Keep(line));
    }

    Contact Finish()
    {
        if (!m_hasFn)
            m_contact.name = m_nameFromN;
        return std::move(m_contact);
    }

private:
    bool TakeField(const ContentLine& line, std::string text)
    {
        for (const FieldRule& rule : kFields) {
            if (line.name != rule.property || rule.telType)
                continue;
            if (Taken(rule.field))
                return false;
            m_contact.*rule.field = std::move(text);
            m_took.push_back(rule.field);
            return true;
        }
        return false;
    }

    bool TakeNumber(const ContentLine& line, std::string number)
    {
        const std::vector<std::string> types = lines::Types(line);
        std::string Contact::*target = nullptr;
        for (const FieldRule& rule : kFields) {
            if (rule.telType && HasType(types, rule.telType)) {
                target = rule.field;
                break;
            }
        }
        if (!target || Taken(target))
            target = &Contact::other;
        if (Taken(target))
            return false;
        // 4.0 writes a number as a tel: URI.
        if (number.size() >= 4 && lines::EqualsIgnoreCase(std::string_view(number).substr(0, 4), "tel:"))
            number.erase(0, 4);
        if (number.empty())
            return true;
        m_contact.*target = std::move(number);
        m_took.push_back(target);
        return true;
    }

    bool Taken(std::string Contact::*field) const
    {
        return std::find(m_took.begin(), m_took.end(), field) != m_took.end();
    }

    Values* m_values;
    Contact m_contact;
    std::vector<std::string Contact::*> m_took;
    std::string m_nameFromN;
    bool m_hasFn = false;
};

// A parameter as written: quoted when it holds a separator.
std::string ParamText(const std::pair<std::string, std::string>& param)
{
    const std::string& v = param.second;
    const bool quote = v.find_first_of(":;,") != std::string::npos;
    return ";" + param.first + "=" + (quote ? "\"" + v + "\"" : v);
}

// A kept binary value: 3.0 writes base64 with ENCODING=b, 4.0 a data URI.
std::string KeptLine(const Property& p, Version version)
{
    std::string line = p.group.empty() ? p.name : p.group + "." + p.name;
    std::string mediaType;
    for (const auto& param : p.params) {
        if (p.binary && version == Version::k40 && param.first == "TYPE") {
            // 2.1 and 3.0 name the format alone ("JPEG", "WAVE"); a data URI wants its media type.
            const std::string format = lines::Lower(param.second);
            mediaType = format.find('/') != std::string::npos ? format : (p.name == "SOUND" ? "audio/" : "image/") + format;
            continue;
        }
        line += ParamText(param);
    }
    if (!p.binary)
        return line + ":" + p.value;
    if (version == Version::k30)
        return line + ";ENCODING=b:" + p.value;
    return line + ":data:" + mediaType + ";base64," + p.value;
}

} // namespace

std::vector<Contact> ParseVCards(std::string_view text)
{
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    std::vector<Contact> contacts;
    Values values;
    CardBuilder card(values);
    bool inCard = false;
    ContentLine line;
    for (const std::string& logical : lines::Unfold(text)) {
        if (!lines::Split(logical, line))
            continue;
        const bool begin = line.name == "BEGIN" && lines::EqualsIgnoreCase(line.value, "VCARD");
        const bool end = line.name == "END" && lines::EqualsIgnoreCase(line.value, "VCARD");
        if (begin || end) {
            if (inCard)
                contacts.push_back(card.Finish());
            card = CardBuilder(values);
            inCard = begin;
            continue;
        }
        if (inCard)
            card.Add(line);
    }
    if (inCard)
        contacts.push_back(card.Finish());
    return contacts;
}

std::string FormatVCard(const Contact& contact, Version version)
{
    std::string out;
    auto add = [&out](const std::string& line) { lines::AppendFolded(out, line); };
    add("BEGIN:VCARD");
    add(version == Version::k30 ? "VERSION:3.0" : "VERSION:4.0");
    if (contact.isGroup)
        add(version == Version::k30 ? "X-ADDRESSBOOKSERVER-KIND:group" : "KIND:group");
    if (!contact.uid.empty())
        add("UID:" + lines::Escape(contact.uid, false));
    const bool hasN = std::any_of(contact.kept.begin(), contact.kept.end(), [](const Property& p) { return p.name == "N"; });
    for (const FieldRule& rule : kFields) {
        const std::string& value = contact.*rule.field;
        if (value.empty() && rule.field != &Contact::name)
            continue;
        const char* types = version == Version::k30 ? rule.types30 : rule.types40;
        add(std::string(rule.property) + (types ? std::string(";TYPE=") + types : "") + ":" + lines::Escape(value, rule.text));
        // 3.0 wants N beside FN; a card read with one keeps its own.
        if (rule.field == &Contact::name && !hasN && version == Version::k30)
            add("N:" + lines::Escape(value) + ";;;;");
    }
    for (const Property& p : contact.kept)
        add(KeptLine(p, version));
    add("END:VCARD");
    return out;
}

std::string FormatVCards(const std::vector<Contact>& contacts, Version version)
{
    std::string out;
    for (const Contact& c : contacts)
        out += FormatVCard(c, version);
    return out;
}

std::string NewUid()
{
    unsigned char b[16] = {};
    if (getrandom(b, sizeof b, 0) != static_cast<ssize_t>(sizeof b)) {
        // No entropy source: a clock and counter still give a name no other card has.
        static unsigned counter = 0;
        const auto seed = static_cast<unsigned long long>(time(nullptr)) ^ (++counter * 0x9E3779B97F4A7C15ull);
        for (size_t i = 0; i < sizeof b; ++i)
            b[i] = static_cast<unsigned char>(seed >> ((i % 8) * 8)) ^ static_cast<unsigned char>(i * 37);
    }
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
    char text[37];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1], b[2],
                  b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return text;
}

} // namespace contacts
