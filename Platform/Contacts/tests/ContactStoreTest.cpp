// The two stores on real files in a temporary folder: the address book (one
// file, read and written whole) and the contacts folder (one file a contact).
#include "Platform/Contacts/ContactStore.h"
#include "Platform/Contacts/tests/ContactFields.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

using contacts::Contact;
using contacts::ContactFolder;
using contacts::StoreError;
using test::FieldsOf;
using test::TempDir;

namespace {

const char kPhoneCard[] =
    "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:J=E4ger;Anna\r\n"
    "TEL;CELL:0170 1\r\nADR;HOME:;;Hauptstr. 1;Bonn;;53111;DE\r\nEND:VCARD\r\n";

TEST(AddressBook, AllNineFieldsSurviveAFile)
{
    TempDir dir;
    const std::string path = dir / "contacts.vcf";
    std::vector<Contact> written = {test::ContactWith(test::FullFields()), test::ContactWith({"Second", "0171 2"})};
    for (auto version : {contacts::Version::k30, contacts::Version::k40}) {
        ASSERT_TRUE(contacts::WriteAddressBook(path, written, version));
        std::vector<Contact> read;
        ASSERT_TRUE(contacts::ReadAddressBook(path, read));
        ASSERT_EQ(read.size(), 2u);
        EXPECT_EQ(FieldsOf(read[0]), test::FullFields());
        EXPECT_EQ(FieldsOf(read[1]), FieldsOf(written[1]));
        EXPECT_EQ(test::FilesIn(dir.path()), std::set<std::string>{"contacts.vcf"}) << "no temporary file left";
    }
}

TEST(AddressBook, ReadAndWrittenBackItLosesNothing)
{
    TempDir dir;
    const std::string path = dir / "book.vcf";
    TempDir::writeFile(path, std::string(kPhoneCard) +
                                 "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:keep-me\r\nFN:Group\r\nX-ADDRESSBOOKSERVER-KIND:group\r\nEND:VCARD\r\n");
    std::vector<Contact> book;
    ASSERT_TRUE(contacts::ReadAddressBook(path, book));
    ASSERT_EQ(book.size(), 2u);
    EXPECT_EQ(book[0].name, "Anna Jäger");
    EXPECT_FALSE(book[0].uid.empty()) << "a card without UID gets one";
    EXPECT_EQ(book[1].uid, "keep-me");

    // The exchange adds an entry and writes the whole book.
    book.push_back(test::ContactWith({"New Entry", "0172 3"}));
    ASSERT_TRUE(contacts::WriteAddressBook(path, book));
    std::vector<Contact> again;
    ASSERT_TRUE(contacts::ReadAddressBook(path, again));
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(again[0].uid, book[0].uid);
    EXPECT_EQ(FieldsOf(again[0]), FieldsOf(book[0]));
    EXPECT_TRUE(again[1].isGroup);
    EXPECT_EQ(again[2].name, "New Entry");
    const std::string text = TempDir::readFile(path);
    EXPECT_NE(text.find("ADR;TYPE=HOME:;;Hauptstr. 1;Bonn;;53111;DE\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("N:Jäger;Anna\r\n"), std::string::npos) << text;
}

TEST(AddressBook, FilesThatAreNoAddressBook)
{
    TempDir dir;
    TempDir::writeFile(dir / "empty.vcf", "");
    TempDir::writeFile(dir / "blank.vcf", "\r\n  \n");
    TempDir::writeFile(dir / "text.vcf", "just some notes\n");
    std::filesystem::create_directory(dir / "folder.vcf");
    ::mkfifo((dir / "fifo.vcf").c_str(), 0600);
    {
        // One byte past the limit, as a sparse file.
        TempDir::writeFile(dir / "huge.vcf", "");
        std::filesystem::resize_file(dir / "huge.vcf", contacts::kMaxVCardFileBytes + 1);
    }
    const struct {
        const char* file;
        StoreError error;
    } cases[] = {
        {"empty.vcf", StoreError::kNone},     {"blank.vcf", StoreError::kNone},
        {"missing.vcf", StoreError::kMissing}, {"text.vcf", StoreError::kNotVCard},
        {"folder.vcf", StoreError::kUnreadable}, {"fifo.vcf", StoreError::kUnreadable},
        {"huge.vcf", StoreError::kTooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<Contact> read{Contact{}};
        EXPECT_EQ(contacts::ReadAddressBook(dir / c.file, read).error, c.error);
        if (c.error == StoreError::kNone) {
            EXPECT_TRUE(read.empty());
        }
    }
    // A book that cannot be written leaves the old one as it was.
    EXPECT_EQ(contacts::WriteAddressBook(dir / "no-such-folder" / "book.vcf", {Contact{}}).error, StoreError::kUnwritable);
}

TEST(ContactFolder, AllNineFieldsSurviveAFolderOneFileEach)
{
    TempDir dir;
    ContactFolder folder((dir / "contacts").string());
    Contact full = test::ContactWith(test::FullFields());
    Contact second = test::ContactWith({"Second", "0171 2"});
    second.uid = "second@example.org";
    ASSERT_TRUE(folder.Write(full)) << "the folder is made";
    ASSERT_TRUE(folder.Write(second));
    EXPECT_EQ(full.file, full.uid + ".vcf");
    EXPECT_EQ(test::FilesIn(dir / "contacts"), (std::set<std::string>{full.uid + ".vcf", "second@example.org.vcf"}));

    std::vector<Contact> read;
    ASSERT_TRUE(folder.ReadAll(read));
    ASSERT_EQ(read.size(), 2u);
    const Contact& readFull = read[0].uid == full.uid ? read[0] : read[1];
    EXPECT_EQ(FieldsOf(readFull), test::FullFields());
    EXPECT_EQ(readFull.file, full.file);
}

TEST(ContactFolder, ARewriteKeepsFileAndUid)
{
    TempDir dir;
    // Written by another program under a name of its own.
    TempDir::writeFile(dir / "from-sync-tool.vcf",
                       "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:urn:uuid:abc/def\r\nFN:Synced\r\nBDAY:1990-01-01\r\nEND:VCARD\r\n");
    ContactFolder folder(dir.path().string());
    std::vector<Contact> read;
    ASSERT_TRUE(folder.ReadAll(read));
    ASSERT_EQ(read.size(), 1u);
    read[0].mobile = "0173 4";
    ASSERT_TRUE(folder.Write(read[0]));
    EXPECT_EQ(test::FilesIn(dir.path()), std::set<std::string>{"from-sync-tool.vcf"});
    const std::string text = TempDir::readFile(dir / "from-sync-tool.vcf");
    EXPECT_NE(text.find("UID:urn:uuid:abc/def\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("TEL;TYPE=cell:0173 4\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("BDAY:1990-01-01\r\n"), std::string::npos) << text;

    // A new contact with that UID but no file of its own: a UID that is no plain
    // file name gives a hashed one, the same every time.
    const std::string name = ContactFolder::FileNameFor("urn:uuid:abc/def");
    EXPECT_EQ(name, ContactFolder::FileNameFor("urn:uuid:abc/def"));
    EXPECT_EQ(name.size(), 20u);
    EXPECT_EQ(ContactFolder::FileNameFor("../../etc/passwd").find('/'), std::string::npos);
    EXPECT_NE(ContactFolder::FileNameFor(".hidden"), ".hidden.vcf");
}

TEST(ContactFolder, WhatIsNoContactFileIsPassedOver)
{
    TempDir dir;
    TempDir::writeFile(dir / "b.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:b\r\nFN:Bee\r\nEND:VCARD\r\n");
    TempDir::writeFile(dir / "A.VCF", kPhoneCard);
    TempDir::writeFile(dir / ".b.vcf.Xy12Ab.tmp", "BEGIN:VCARD\r\nFN:Half written\r\nEND:VCARD\r\n");
    TempDir::writeFile(dir / ".hidden.vcf", "BEGIN:VCARD\r\nFN:Hidden\r\nEND:VCARD\r\n");
    TempDir::writeFile(dir / "notes.txt", "BEGIN:VCARD\r\nFN:Not a vcf\r\nEND:VCARD\r\n");
    TempDir::writeFile(dir / "broken.vcf", "not a card");
    TempDir::writeFile(dir / "two.vcf", "BEGIN:VCARD\r\nFN:One\r\nEND:VCARD\r\nBEGIN:VCARD\r\nFN:Two\r\nEND:VCARD\r\n");
    ContactFolder folder(dir.path().string());
    std::vector<Contact> read;
    size_t unreadable = 0;
    ASSERT_TRUE(folder.ReadAll(read, &unreadable));
    std::vector<std::string> names;
    for (const Contact& c : read)
        names.push_back(c.name + " " + c.file);
    EXPECT_EQ(names, (std::vector<std::string>{"Anna Jäger A.VCF", "Bee b.vcf", "One ", "Two "}));
    EXPECT_EQ(unreadable, 1u);

    // A contact of a file with two cards is written to a file of its own, so the
    // other card is not lost.
    ASSERT_TRUE(folder.Write(read[2]));
    EXPECT_EQ(read[2].file, read[2].uid + ".vcf");
    EXPECT_NE(TempDir::readFile(dir / "two.vcf").find("FN:Two"), std::string::npos);

    EXPECT_EQ(ContactFolder((dir / "missing").string()).ReadAll(read).error, StoreError::kMissing);
    EXPECT_EQ(ContactFolder((dir / "b.vcf").string()).ReadAll(read).error, StoreError::kUnreadable);
}

} // namespace
