#pragma once
// vCard: the contact format that Linux contact programs, mail programs, phones
// and CardDAV sync tools share. Cards of versions 2.1, 3.0 and 4.0 are read;
// 3.0 and 4.0 are written.
//
// A card becomes a `Contact` with the nine fields the contact exchanges copy
// (name, five numbers, e-mail, URL, memo), all UTF-8. Everything else a card
// holds (the structured name, addresses, a photo, a second e-mail ...) is kept
// as it was read and written back with the card, so a contact read from a
// user's file and written again loses nothing.
#include "Platform/Contacts/ContactsApi.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace contacts {

enum class Version { k30, k40 };

// One content line the nine fields do not cover, version-neutral: quoted-printable
// and the character set of a 2.1 card are already decoded, and a binary value
// (a 2.1 or 3.0 PHOTO in base64) is flagged so each version writes it its way.
struct Property {
    std::string group;                                        // "item1" of "item1.TEL", or empty
    std::string name;                                         // upper case
    std::vector<std::pair<std::string, std::string>> params;  // name (upper case), value; 2.1's "CELL" is ("TYPE", "CELL")
    std::string value;                                        // as written, escapes and all; base64 text when binary
    bool binary = false;
};

struct Contact {
    std::string uid;
    std::string name;     // FN, or made from N when a card has no FN
    std::string mobile;   // TEL;TYPE=cell
    std::string home;     // TEL;TYPE=home
    std::string office;   // TEL;TYPE=work
    std::string fax;      // TEL;TYPE=fax (written work,fax)
    std::string other;    // TEL;TYPE=other, and any number no other field took
    std::string email;    // the first EMAIL
    std::string url;      // the first URL
    std::string memo;     // the first NOTE; line breaks as "\n"
    bool isGroup = false; // KIND:group (a list of contacts, not a person)
    std::vector<Property> kept;
    std::string file;     // in a contacts folder: the file it was read from
};

// Every card of a text, in order. A card without END:VCARD ends where the next
// BEGIN:VCARD or the text ends; lines that are no content line are passed over.
CONTACTS_API std::vector<Contact> ParseVCards(std::string_view text);

// One card, CRLF lines folded at 75 bytes.
CONTACTS_API std::string FormatVCard(const Contact& contact, Version version = Version::k30);
CONTACTS_API std::string FormatVCards(const std::vector<Contact>& contacts, Version version = Version::k30);

// A new UID (a random UUID).
CONTACTS_API std::string NewUid();

} // namespace contacts
