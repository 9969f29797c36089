// vCard reading and writing: real-world cards as phones, mail programs and web
// address books write them, damaged input, and the nine fields through both
// written versions.
#include "Platform/Contacts/VCard.h"
#include "Platform/Contacts/tests/ContactFields.h"
#include "Platform/Win/CodePage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using contacts::Contact;
using contacts::ParseVCards;
using test::Fields;
using test::FieldsOf;

namespace {

struct CardCase {
    const char* what;
    std::string text;
    Fields expected;
};

// name, mobile, home, office, fax, other, email, url, memo
const std::vector<CardCase> kRealWorldCards = {
    {"2.1 from a phone: quoted-printable UTF-8, types without a name",
     "BEGIN:VCARD\r\nVERSION:2.1\r\n"
     "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=BCrgen;;;\r\n"
     "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:J=C3=BCrgen M=C3=BCller\r\n"
     "TEL;CELL:+491701234567\r\nTEL;HOME;VOICE:030 1234567\r\nTEL;WORK;FAX:030 7654321\r\n"
     "END:VCARD\r\n",
     {"Jürgen Müller", "+491701234567", "030 1234567", "", "030 7654321", "", "", "", ""}},
    {"2.1 in ISO-8859-1: quoted-printable with a soft line break and CRLF in the note",
     "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=ISO-8859-1:Ren\xE9 Fran\xE7ois\r\n"
     "TEL;WORK;VOICE:+33 1 23 45 67 89\r\n"
     "NOTE;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:Stra=DFe 1=0D=0ACaf=E9 =\r\nam Eck\r\n"
     "END:VCARD\r\n",
     {"René François", "", "", "+33 1 23 45 67 89", "", "", "", "", "Straße 1\nCafé am Eck"}},
    {"2.1 as a desktop mail program exports it: VOICE beside the type, EMAIL;PREF;INTERNET, a QP label",
     "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Doe;John\r\nFN:John Doe\r\nORG:Example Ltd.\r\n"
     "TEL;WORK;VOICE:(555) 123-4567\r\nTEL;CELL;VOICE:(555) 765-4321\r\nTEL;HOME;VOICE:(555) 111-2222\r\n"
     "LABEL;WORK;ENCODING=QUOTED-PRINTABLE:1 Main St.=0D=0ASpringfield\r\n"
     "URL;WORK:http://www.example.com\r\nEMAIL;PREF;INTERNET:john@example.com\r\nREV:20240101T120000Z\r\n"
     "END:VCARD\r\n",
     {"John Doe", "(555) 765-4321", "(555) 111-2222", "(555) 123-4567", "", "", "john@example.com", "http://www.example.com", ""}},
    {"2.1 without FN: the name comes from N, prefix first",
     "BEGIN:VCARD\nVERSION:2.1\nN:Doe;Jane;Q.;Dr.;\nTEL;PREF;CELL:0171 555\nEND:VCARD\n",
     {"Dr. Jane Q. Doe", "0171 555", "", "", "", "", "", "", ""}},
    {"3.0 from a web address book: escaped comma and semicolons, folded lines, a labelled group item",
     "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Smith\\, Anna\r\nN:Smith;Anna;;;\r\n"
     "EMAIL;TYPE=INTERNET;TYPE=WORK:anna@example.com\r\nTEL;TYPE=CELL:+44 7700 900123\r\n"
     "TEL;TYPE=WORK:+44 20 7946 0000\r\nitem1.TEL:+44 20 7946 0999\r\nitem1.X-ABLabel:Assistant\r\n"
     "NOTE:Met at the fair\\; call back\\nabout the order\\, please. This note is lo\r\n ng enough to be fol\r\n\tded.\r\n"
     "URL:https://example.com/anna\r\nEND:VCARD\r\n",
     {"Smith, Anna", "+44 7700 900123", "", "+44 20 7946 0000", "", "+44 20 7946 0999", "anna@example.com",
      "https://example.com/anna", "Met at the fair; call back\nabout the order, please. This note is long enough to be folded."}},
    {"3.0 with a photo to pass over, and numbers after it",
     "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Photo Person\r\n"
     "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQEASABIAAD/2wBDAP//////////////////////////////\r\n"
     " //////////////////////////////////////////////////////////8AAEQgAAQABAwERAAIRAQMRAf/\r\n"
     " EABQAAQAAAAAAAAAAAAAAAAAAAAr/xAAUEAEAAAAAAAAAAAAAAAAAAAAA/9oACAEBAAA/AH//2Q==\r\n"
     "TEL;TYPE=HOME,VOICE:+1 555 0100\r\nTEL;TYPE=WORK,FAX:+1 555 0199\r\nEND:VCARD\r\n",
     {"Photo Person", "", "+1 555 0100", "", "+1 555 0199", "", "", "", ""}},
    {"2.1 photo in base64 with continuation lines and a blank line after it",
     "BEGIN:VCARD\r\nVERSION:2.1\r\nN:;Nokia;;;\r\nPHOTO;ENCODING=BASE64;TYPE=JPEG:\r\n"
     "  /9j/4AAQSkZJRgABAQEASABIAAD/2wBDAP\r\n  //////////////8AAEQgAAQABAwERAAIRAQMRAf\r\n\r\n"
     "TEL;CELL:+358401234567\r\nEND:VCARD\r\n",
     {"Nokia", "+358401234567", "", "", "", "", "", "", ""}},
    {"4.0: quoted type lists, tel: URIs, a data URI photo, a UTF-8 name folded inside a character",
     "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:\xE5\xBC\xA0\xE4\xBC\r\n \x9F \xE7\x8E\x8B\r\nN:\xE5\xBC\xA0;\xE4\xBC\x9F;;;\r\n"
     "TEL;VALUE=uri;TYPE=\"voice,home\":tel:+86-10-1234-5678\r\nTEL;VALUE=uri;TYPE=\"cell,text\";PREF=1:tel:+86-139-0000-0000\r\n"
     "TEL;VALUE=uri;TYPE=\"work,voice\":tel:+86-10-8888-0000\r\nEMAIL;PREF=1:wei@example.cn\r\n"
     "PHOTO:data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk\r\n"
     "NOTE:\xE7\xAC\xAC\xE4\xB8\x80\xE8\xA1\x8C\\n\xE7\xAC\xAC\xE4\xBA\x8C\xE8\xA1\x8C\r\nEND:VCARD\r\n",
     {"\xE5\xBC\xA0\xE4\xBC\x9F \xE7\x8E\x8B", "+86-139-0000-0000", "+86-10-1234-5678", "+86-10-8888-0000", "", "",
      "wei@example.cn", "", "\xE7\xAC\xAC\xE4\xB8\x80\xE8\xA1\x8C\n\xE7\xAC\xAC\xE4\xBA\x8C\xE8\xA1\x8C"}},
    {"several numbers of one type: the second mobile is the other number, the third stays kept",
     "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Many Phones\r\nTEL;TYPE=cell:111\r\nTEL;TYPE=cell:222\r\nTEL;TYPE=cell:333\r\n"
     "TEL;TYPE=pager:444\r\nTEL;TYPE=work,cell:555\r\nTEL:666\r\nEND:VCARD\r\n",
     {"Many Phones", "111", "", "", "", "222", "", "", ""}},
    {"lower-case names, LF line ends, a byte-order mark",
     "\xEF\xBB\xBF" "begin:vcard\nversion:3.0\nfn:Lower Case\nemail:lc@example.org\nend:vcard\n",
     {"Lower Case", "", "", "", "", "", "lc@example.org", "", ""}},
};

TEST(VCardRead, RealWorldCardsGiveTheirFields)
{
    for (const CardCase& c : kRealWorldCards) {
        SCOPED_TRACE(c.what);
        const std::vector<Contact> cards = ParseVCards(c.text);
        ASSERT_EQ(cards.size(), 1u);
        EXPECT_EQ(FieldsOf(cards[0]), c.expected);
    }
}

TEST(VCardRead, TextNamingNoSetIsTheAnsiCodePages)
{
    // A desktop program of a Western locale wrote its 2.1 cards in its code page.
    const std::string card = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:M\xFCller;J\xFCrgen\r\nNOTE:caf\xC3\xA9\r\nEND:VCARD\r\n";
    codepage::SetAnsiCodeSetForTesting("WINDOWS-1252");
    const auto legacy = ParseVCards(card);
    codepage::SetAnsiCodeSetForTesting("UTF-8");
    const auto utf8 = ParseVCards(card);
    codepage::SetAnsiCodeSetForTesting("");
    ASSERT_EQ(legacy.size(), 1u);
    EXPECT_EQ(legacy[0].name, "J\xC3\xBCrgen M\xC3\xBCller");
    EXPECT_EQ(legacy[0].memo, "caf\xC3\xA9") << "text that is UTF-8 stays as it is";
    ASSERT_EQ(utf8.size(), 1u);
    EXPECT_EQ(utf8[0].name, "J\xEF\xBF\xBDrgen M\xEF\xBF\xBDller");
}

TEST(VCardRead, WhatTheFieldsDoNotTakeIsKept)
{
    const std::vector<Contact> cards = ParseVCards(kRealWorldCards[5].text + kRealWorldCards[8].text + kRealWorldCards[2].text);
    ASSERT_EQ(cards.size(), 3u);

    ASSERT_EQ(cards[0].kept.size(), 1u);
    EXPECT_EQ(cards[0].kept[0].name, "PHOTO");
    EXPECT_TRUE(cards[0].kept[0].binary);
    EXPECT_EQ(cards[0].kept[0].value.substr(0, 12), "/9j/4AAQSkZJ");
    EXPECT_EQ(cards[0].kept[0].value.substr(cards[0].kept[0].value.size() - 8), "AH//2Q==") << "unfolded";

    std::vector<std::string> keptNumbers;
    for (const auto& p : cards[1].kept)
        keptNumbers.push_back(p.value);
    EXPECT_EQ(keptNumbers, (std::vector<std::string>{"333", "444", "555", "666"}));

    // A 2.1 quoted-printable label is kept decoded, its line break escaped.
    const auto label = std::find_if(cards[2].kept.begin(), cards[2].kept.end(), [](const auto& p) { return p.name == "LABEL"; });
    ASSERT_NE(label, cards[2].kept.end());
    EXPECT_EQ(label->value, "1 Main St.\\nSpringfield");
    EXPECT_EQ(label->params, (std::vector<std::pair<std::string, std::string>>{{"TYPE", "WORK"}}));
}

TEST(VCardRead, GroupsAreMarked)
{
    const auto cards = ParseVCards("BEGIN:VCARD\r\nVERSION:4.0\r\nKIND:group\r\nFN:Team\r\nMEMBER:urn:uuid:1\r\nEND:VCARD\r\n"
                                   "BEGIN:VCARD\r\nVERSION:3.0\r\nX-ADDRESSBOOKSERVER-KIND:group\r\nFN:Club\r\nEND:VCARD\r\n"
                                   "BEGIN:VCARD\r\nVERSION:4.0\r\nKIND:individual\r\nFN:Person\r\nEND:VCARD\r\n");
    ASSERT_EQ(cards.size(), 3u);
    EXPECT_TRUE(cards[0].isGroup);
    EXPECT_TRUE(cards[1].isGroup);
    EXPECT_FALSE(cards[2].isGroup);
}

struct DamagedCase {
    const char* what;
    std::string text;
    size_t cards;
    std::string name;   // of the last card
    std::string memo;   // of the last card
};

TEST(VCardRead, DamagedInputIsReadAsFarAsItGoes)
{
    static const char kWithNul[] = "BEGIN:VCARD\r\nFN:N\0L\r\nEND:VCARD\r\n";
    const std::string hugeNote(3u << 20, 'x');
    const std::vector<DamagedCase> cases = {
        {"empty text", "", 0, "", ""},
        {"no card at all", "Hello, world\r\nNAME:value\r\n", 0, "", ""},
        {"a card without END", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Cut Off\r\nNOTE:half", 1, "Cut Off", "half"},
        {"a card without END before the next card",
         "BEGIN:VCARD\r\nFN:First\r\nBEGIN:VCARD\r\nFN:Second\r\nEND:VCARD\r\n", 2, "Second", ""},
        {"bad quoted-printable escapes stand as they are",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:QP\r\nNOTE;ENCODING=QUOTED-PRINTABLE:a=ZZb=4\r\nEND:VCARD\r\n", 1, "QP", "a=ZZb=4"},
        {"a soft line break at the very end",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:QP\r\nNOTE;ENCODING=QUOTED-PRINTABLE:x=", 1, "QP", "x"},
        {"an unknown character set is read as UTF-8",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=X-NO-SUCH-SET:Caf\xC3\xA9\r\nEND:VCARD\r\n", 1, "Caf\xC3\xA9", ""},
        {"a character set name that is no name",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=\"UTF-8//IGNORE x\":Name\r\nEND:VCARD\r\n", 1, "Name", ""},
        {"bytes that are no UTF-8 become U+FFFD",
         "BEGIN:VCARD\r\nFN:A\xFF" "B\r\nEND:VCARD\r\n", 1, "A\xEF\xBF\xBD" "B", ""},
        {"a line without colon, an unclosed quote, a lone backslash",
         "BEGIN:VCARD\r\nFN:Odd\r\nGARBAGE\r\nTEL;TYPE=\"cell:123\r\nNOTE:end\\\r\nEND:VCARD\r\n", 1, "Odd", "end\\"},
        {"a huge line", "BEGIN:VCARD\r\nFN:Big\r\nNOTE:" + hugeNote + "\r\nEND:VCARD\r\n", 1, "Big", hugeNote},
        {"NUL bytes inside values", std::string(kWithNul, sizeof kWithNul - 1), 1, std::string("N\0L", 3), ""},
    };
    for (const DamagedCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto cards = ParseVCards(c.text);
        ASSERT_EQ(cards.size(), c.cards);
        if (!cards.empty()) {
            EXPECT_EQ(cards.back().name, c.name);
            EXPECT_EQ(cards.back().memo, c.memo);
        }
    }
}

TEST(VCardWrite, BothVersionsKeepAllNineFields)
{
    for (auto version : {contacts::Version::k30, contacts::Version::k40}) {
        SCOPED_TRACE(version == contacts::Version::k30 ? "3.0" : "4.0");
        Contact c = test::ContactWith(test::FullFields());
        c.uid = "7d3c0a50-1c1e-4f7e-9d2b-0d7c5f1a9e11";
        const std::string text = contacts::FormatVCard(c, version);
        size_t start = 0;
        while (start < text.size()) {
            const size_t end = text.find("\r\n", start);
            ASSERT_NE(end, std::string::npos) << "every line ends with CRLF";
            EXPECT_LE(end - start, 75u) << "folded at 75 bytes";
            start = end + 2;
        }
        const auto cards = ParseVCards(text);
        ASSERT_EQ(cards.size(), 1u);
        EXPECT_EQ(FieldsOf(cards[0]), test::FullFields());
        EXPECT_EQ(cards[0].uid, c.uid);
    }
}

TEST(VCardWrite, TheMappingTableAsWritten)
{
    const std::string v30 = contacts::FormatVCard(test::ContactWith({"A;B", "1", "2", "3", "4", "5", "e@x", "u,v", "m"}));
    EXPECT_EQ(v30, "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:A\\;B\r\nN:A\\;B;;;;\r\nTEL;TYPE=work,fax:4\r\nTEL;TYPE=cell:1\r\n"
                   "TEL;TYPE=work:3\r\nTEL;TYPE=home:2\r\nTEL;TYPE=other:5\r\nEMAIL;TYPE=internet:e@x\r\nURL:u,v\r\n"
                   "NOTE:m\r\nEND:VCARD\r\n");
    const std::string v40 = contacts::FormatVCard(test::ContactWith({"Only Name"}), contacts::Version::k40);
    EXPECT_EQ(v40, "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Only Name\r\nEND:VCARD\r\n");
}

TEST(VCardWrite, KeptPropertiesGoBackInTheVersionWritten)
{
    const auto read = ParseVCards(kRealWorldCards[5].text + kRealWorldCards[2].text);
    ASSERT_EQ(read.size(), 2u);
    const std::string v30 = contacts::FormatVCard(read[0]);
    EXPECT_NE(v30.find("PHOTO;TYPE=JPEG;ENCODING=b:/9j/4AAQ"), std::string::npos) << v30;
    const std::string v40 = contacts::FormatVCard(read[0], contacts::Version::k40);
    EXPECT_NE(v40.find("PHOTO:data:image/jpeg;base64,/9j/4AAQ"), std::string::npos) << v40;

    // Read again, each keeps the same photo and the 2.1 card its label and name parts.
    for (const std::string& text : {v30, v40}) {
        const auto again = ParseVCards(text);
        ASSERT_EQ(again.size(), 1u);
        EXPECT_EQ(FieldsOf(again[0]), FieldsOf(read[0]));
    }
    const auto outlook = ParseVCards(contacts::FormatVCard(read[1]));
    ASSERT_EQ(outlook.size(), 1u);
    EXPECT_EQ(FieldsOf(outlook[0]), FieldsOf(read[1]));
    const std::string rewritten = contacts::FormatVCard(outlook[0]);
    EXPECT_NE(rewritten.find("LABEL;TYPE=WORK:1 Main St.\\nSpringfield\r\n"), std::string::npos) << rewritten;
    EXPECT_NE(rewritten.find("N:Doe;John\r\n"), std::string::npos) << "its own N, not one made from FN";
    EXPECT_NE(rewritten.find("ORG:Example Ltd.\r\n"), std::string::npos);
}

TEST(VCardWrite, KeptLinesOfADamagedCardReadBackAsWritten)
{
    const std::string damaged =
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Damaged\r\n"
        "X-A;TYPE=\"a\"b\"c\":v1\r\n"           // quotes inside a parameter value
        "X-B;MO\"C=x:y\";T=z:v2\r\n"              // a quote inside a parameter name
        "X-C;Q=\"a:b\";R=c,d:v3\r\n"              // separators inside quotes
        "X-D;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:caf=E9=0D=0Ab\\;c\r\n"
        "X-E;P=\xFF:v5\r\nEND:VCARD\r\n";        // a parameter that is no UTF-8
    for (auto version : {contacts::Version::k30, contacts::Version::k40}) {
        const std::string once = contacts::FormatVCards(ParseVCards(damaged), version);
        EXPECT_EQ(contacts::FormatVCards(ParseVCards(once), version), once);
        const auto cards = ParseVCards(once);
        ASSERT_EQ(cards.size(), 1u);
        std::vector<std::string> values;
        for (const auto& p : cards[0].kept)
            if (p.name != "N")
                values.push_back(p.value);
        EXPECT_EQ(values, (std::vector<std::string>{"v1", "v2", "v3", "caf\xC3\xA9\\nb\\;c", "v5"})) << once;
    }
}

TEST(VCardWrite, NewUidsAreDistinctUuids)
{
    const std::string a = contacts::NewUid(), b = contacts::NewUid();
    EXPECT_NE(a, b);
    ASSERT_EQ(a.size(), 36u);
    EXPECT_EQ(a[14], '4');
}

} // namespace
