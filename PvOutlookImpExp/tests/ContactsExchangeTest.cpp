// The contacts exchange: the rules that turn a contact into an entry, and both
// directions against a real folder of vCard files, the real local store and
// the phone and SIM of the simulated handset.
#include "PvOutlookImpExp/ContactRules.h"
#include "PvOutlookImpExp/OutlookItemManager.h"

#include "Platform/Contacts/ContactStore.h"
#include "Platform/Win/Settings.h"
#include "PvData/Document.h"
#include "PvData/tests/DataFixture.h"
#include "Resources/TextIds.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

using test::DataEnvironment;
using test::Listed;
using test::RealStore;
using test::TempDir;

// One row of a text rule's table: the label printed when the row fails, the text given to the rule
// and the text it must return. Rules with a length limit use a row type of their own that carries
// the limit as well.
struct Case {
    const char* what;
    std::string input;
    std::string expected;
};

// The rule is all or nothing: a text holding an at sign comes back whole, and one without it gives
// an empty string.
TEST(ContactRules, EmailComesFromAnAddressWithAnAtSignOnly)
{
    const Case cases[] = {
        {"an address", "anna@example.org", "anna@example.org"},
        {"no at sign", "anna at example.org", ""},
        {"empty", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(contactrules::ExtractEmail(c.input), c.expected) << c.what;
}

TEST(ContactRules, EmailComesFromBetweenTheBracketsAroundTheAtSign)
{
    const Case cases[] = {
        {"name (address)", "Anna Beispiel (anna@example.org)", "anna@example.org"},
        {"nearest brackets", "A (x) B (b@example.org) (c)", "b@example.org"},
        {"no at sign", "Anna Beispiel (anna)", ""},
        {"no opening bracket", "anna@example.org)", ""},
        {"no closing bracket", "Anna (anna@example.org", ""},
        {"brackets the wrong way", ")anna@example.org(", ""},
        {"empty between", "(@)", "@"},
        {"empty", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(contactrules::ExtractEmail2(c.input), c.expected) << c.what;
}

// Blanks, hyphens and round brackets are dropped and a lower-case p comes out as P, so "+49 30
// 1234p5*#" becomes +49301234P5*#. Other letters go as well, which leaves nothing of "call me",
// and 45 digits keep their first 40.
TEST(ContactRules, NumbersKeepTheirDialCharactersWithinTheLimit)
{
    struct NumberCase {
        const char* what;
        std::string input;
        int limit;
        std::string expected;
    } const cases[] = {
        {"blanks, hyphens, brackets", "(030) 123-45 67", 40, "0301234567"},
        {"international, pause, codes", "+49 30 1234p5*#", 40, "+49301234P5*#"},
        {"cut to the limit", std::string(45, '1'), 40, std::string(40, '1')},
        {"letters only", "call me", 40, ""},
    };
    for (const NumberCase& c : cases)
        EXPECT_EQ(contactrules::DialNumber(c.input, c.limit), c.expected) << c.what;
}

// A character that would cross the limit is left out whole. In the third row 19 letters fill 19
// bytes and the ä would end at byte 21, so the cut falls at 19. Six three-byte characters make 18
// bytes and a seventh would make 21.
TEST(ContactRules, TextsAreCutInUtf8BytesBetweenCharacters)
{
    struct CutCase {
        const char* what;
        std::string input;
        int limit;
        std::string expected;
    } const cases[] = {
        {"25 letters to 20", "Abcdefghijklmnopqrstuvwxy", 20, "Abcdefghijklmnopqrst"},
        {"umlauts: 2 bytes each", "ÄÖÜäöüßÄÖÜäöü", 20, "ÄÖÜäöüßÄÖÜ"},
        {"a character not split", "abcdefghijklmnopqrsä", 20, "abcdefghijklmnopqrs"},
        {"three-byte characters", "日本語の名前です日本語", 20, "日本語の名前"},
        {"fits", "Anna", 20, "Anna"},
        {"no budget", "Anna", 0, ""},
    };
    for (const CutCase& c : cases) {
        const std::string cut = contactrules::CutUtf8(c.input, c.limit);
        EXPECT_EQ(cut, c.expected) << c.what;
        // The limit is a signed int; raising it to 0 before the cast keeps a negative one from
        // becoming a huge size_t that every result would satisfy.
        EXPECT_LE(cut.size(), static_cast<size_t>(std::max(c.limit, 0))) << c.what;
    }
}

// The exchange with the handset online, the real local store in a test folder,
// the contacts folder chosen in the settings, and a progress window of the
// test's own that records what it is sent.
class ContactsExchange : public test::DataPhone {
protected:
    // The order matters: the store provides the directory that holds the settings file and the
    // contacts folder, and the settings must point to that file before SetContactsFolder records
    // its choice in them. A failed ASSERT ends the set-up, and googletest then skips the test
    // body.
    void SetUp() override
    {
        test::DataPhone::SetUp();
        store_ = std::make_unique<RealStore>();
        ASSERT_TRUE(store_->opened());
        CSettings::Instance().Reload((store_->dir / "settings.conf").string());
        ASSERT_TRUE(OutlookItemManager::SetContactsFolder(folder().string()));
        for (CPvCollection* c : DataEnvironment::collections())
            ASSERT_TRUE(c->Load(STORAGE_ALL, observer_));
        manager_.SetDocument(&document_);
        manager_.SetProgressWindow(progress_.GetSafeHwnd());
    }
    // Undone in reverse: the store goes first, then the settings leave the test's file, and the
    // base fixture they were built on ends last.
    void TearDown() override
    {
        store_.reset();
        CSettings::Instance().Reload();
        test::DataPhone::TearDown();
    }

    // Gives the path only and creates nothing, so each test decides whether the exchange finds the
    // folder missing, empty, filled or blocked by a plain file.
    std::filesystem::path folder() const { return store_->dir / "Contacts"; }

    void writeCard(const std::string& file, const std::string& card)
    {
        std::filesystem::create_directories(folder());
        TempDir::writeFile(folder() / file, card);
    }

    std::vector<contacts::Contact> folderContacts() const
    {
        std::vector<contacts::Contact> read;
        // EXPECT and not ASSERT, because ASSERT returns without a value and works only in void
        // functions; the test goes on with whatever was read.
        EXPECT_TRUE(contacts::ContactFolder(folder().string()).ReadAll(read));
        return read;
    }

    // Saves a new entry with a name and a mobile number and hands it back, so that a test can set
    // further fields; those need another Save.
    static CPhonebookItem& addEntry(STORAGE store, const std::string& name, const std::string& mobile)
    {
        auto item = std::make_unique<CPhonebookItem>(store);
        item->SetName(name);
        item->SetPhone(mobile, -1);
        // The pointer is taken before the save because Save is given the unique_ptr itself and may
        // empty it.
        CPhonebookItem* kept = item.get();
        EXPECT_TRUE(CPvItem::Save(item)) << name;
        return *kept;
    }

    // The PC entries as the file holds them after a restart.
    std::vector<CPhonebookItem*> pcRowsAfterRestart()
    {
        // Reopening and loading again makes the rows come from the file, so a field that was only
        // set in memory would be missing from them.
        EXPECT_TRUE(store_->reopen());
        EXPECT_TRUE(CPhonebook::Instance().Load(STORAGE_PC, observer_));
        return Listed<CPhonebookItem>(CPhonebook::Instance(), STORAGE_PC);
    }

    using Message = std::pair<UINT, LPARAM>;
    // What the progress window was sent, in order. It is declared before progress_, whose handler
    // appends to it, and so is destroyed after it.
    std::vector<Message> messages;
    CFunctionTarget progress_{[this](UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        // The telling value sits in different parameters: the command id of WM_COMMAND in wParam,
        // the count of the progress messages in lParam. Keeping just that one lets a test write
        // the closing command as WM_COMMAND with IDOK.
        messages.emplace_back(message, message == WM_COMMAND ? static_cast<LPARAM>(wParam) : lParam);
        return 0;
    }};
    CPvDoc document_;
    OutlookItemManager manager_;
    std::unique_ptr<RealStore> store_;
    test::FakeObserver observer_;
};

// Holds one number of each kind and a name of 28 bytes, which is over the limit. The doubled
// backslash in the note puts a backslash and an n into the card, the vCard escape for a line
// break.
const std::string kAnna =
    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Anna Katharina Beispiel-Lang\r\n"
    "TEL;TYPE=CELL:(030) 123-45 67\r\nTEL;TYPE=HOME:+49 30 555\r\nTEL;TYPE=WORK:0301\r\n"
    "TEL;TYPE=WORK,FAX:0302\r\nTEL;TYPE=OTHER:0303\r\nEMAIL:anna@example.org\r\n"
    "URL:https://example.org/anna\r\nNOTE:Met at the fair\\nbooth 4\r\nEND:VCARD\r\n";
// 2.1 with quoted-printable: "Jürgen Müller-Lüdenscheidt" is 29 bytes in UTF-8.
const std::string kJuergen =
    "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:J=C3=BCrgen M=C3=BCller-L=C3=BCdenscheidt\r\n"
    "TEL;CELL:0170 1234567\r\nEMAIL:Juergen without address\r\nX-EMAIL1-DISPLAYNAME:J (j@example.org)\r\nEND:VCARD\r\n";
// A number without a name, so the import has to pass over it.
const std::string kNoName = "BEGIN:VCARD\r\nVERSION:3.0\r\nTEL;TYPE=CELL:0999\r\nEND:VCARD\r\n";
// Without an EMAIL line the address can only come from the brackets in the display name.
const std::string kDisplayNameOnly =
    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Carla\r\nTEL;TYPE=CELL:0171\r\nX-EMAIL1-DISPLAYNAME:Carla (carla@example.org)\r\nEND:VCARD\r\n";

// The rows are checked by position, so the test relies on the contacts coming in by the digits
// that open their file names.
TEST_F(ContactsExchange, TheFolderComesInAsNewPcEntriesCutToThePcLimits)
{
    writeCard("1-anna.vcf", kAnna);
    writeCard("2-noname.vcf", kNoName);
    writeCard("3-juergen.vcf", kJuergen);
    writeCard("4-carla.vcf", kDisplayNameOnly);

    EXPECT_EQ(manager_.ReadAddressBook(), 1);
    // The nameless contact counts in the range and moves the position too: four steps for three
    // entries, then the closing command.
    EXPECT_EQ(messages, (std::vector<Message>{{WM_IEWAIT_SETRANGE, 4},
                                              {WM_IEWAIT_SETPOS, 1},
                                              {WM_IEWAIT_SETPOS, 2},
                                              {WM_IEWAIT_SETPOS, 3},
                                              {WM_IEWAIT_SETPOS, 4},
                                              {WM_COMMAND, IDOK}}));
    EXPECT_TRUE(env().boxes.empty());

    // The contact without a name is skipped, the ones after it come in.
    auto listed = Listed<CPhonebookItem>(CPhonebook::Instance(), STORAGE_PC);
    ASSERT_EQ(listed.size(), 3u);
    auto rows = pcRowsAfterRestart();
    ASSERT_EQ(rows.size(), 3u);
    const CPhonebookItem& anna = *rows[0];
    EXPECT_EQ(anna.GetName(), "Anna Katharina Beisp");
    EXPECT_EQ(anna.GetPhone(), "0301234567");
    EXPECT_EQ(anna.GetHome(), "+4930555");
    // The plus sign stays in the number and also shows in the type, which GetHome hands out
    // through its optional pointer.
    long type = 0;
    anna.GetHome(&type);
    EXPECT_EQ(type, CTelephone::kTypeInternational);
    EXPECT_EQ(anna.GetOffice(), "0301");
    EXPECT_EQ(anna.GetFax(), "0302");
    EXPECT_EQ(anna.GetOther(), "0303");
    EXPECT_EQ(anna.GetEmail(), "anna@example.org");
    EXPECT_EQ(anna.GetURL(), "https://example.org/anna");
    EXPECT_EQ(anna.GetMemo(), "Met at the fair\nbooth 4");

    // 20 bytes of UTF-8 on a character boundary; an address without "@" gives
    // no e-mail and the display name is not asked.
    EXPECT_EQ(rows[1]->GetName(), "Jürgen Müller-Lüd");
    // Jürgen with its blank takes 8 bytes, Müller- another 8 and Lüd 4, exactly 20.
    EXPECT_LE(rows[1]->GetName().size(), 20u);
    EXPECT_EQ(rows[1]->GetEmail(), "");
    EXPECT_EQ(rows[2]->GetEmail(), "carla@example.org");
}

TEST_F(ContactsExchange, AnEmptyFolderImportsNothingWithoutARange)
{
    std::filesystem::create_directories(folder());
    EXPECT_EQ(manager_.ReadAddressBook(), 1);
    // With no contacts there is no range and no position, but the closing command still comes, as
    // the progress window would otherwise stay open.
    EXPECT_EQ(messages, (std::vector<Message>{{WM_COMMAND, IDOK}}));
    EXPECT_EQ(CPhonebook::Instance().GetItemCount(STORAGE_PC), 0);
}

TEST_F(ContactsExchange, AFolderThatCannotBeReadIsToldAndChangesNothing)
{
    // A plain file under the folder's name makes the folder unusable for both directions.
    TempDir::writeFile(folder(), "not a folder");
    EXPECT_EQ(manager_.ReadAddressBook(), 0);
    // The phonebook is empty here as well, so being told about the folder shows that the export
    // tries the folder before it looks for entries.
    EXPECT_EQ(manager_.WriteAddressBook(), 0);
    EXPECT_EQ(env().boxes, std::vector<std::string>(2, DataEnvironment::text(textid::IDS_OUTLOOK_NOT_AVAILABLE)));
    EXPECT_TRUE(messages.empty());
}

// A local store that refuses its third new row.
class RefusingStore : public IPimStore {
public:
    // The real store is only referenced and must outlive this one.
    explicit RefusingStore(IPimStore& real) : m_real(real) {}
    PimRowResult Load(PVDATATYPE kind, const std::function<void(std::unique_ptr<CPvItem>)>& row) override
    {
        return m_real.Load(kind, row);
    }
    // Counts attempts, not rows. The third fails without reaching the real store, while a fourth
    // would pass again, so an import that went on after the failure would show by its extra rows.
    PimRowResult Add(const CPvItem& item) override { return ++adds == 3 ? PimRowResult::Failed : m_real.Add(item); }
    PimRowResult Rewrite(const CPvItem& item) override { return m_real.Rewrite(item); }
    PimRowResult Delete(PVDATATYPE kind, long id) override { return m_real.Delete(kind, id); }
    int adds = 0;

private:
    IPimStore& m_real;
};

TEST_F(ContactsExchange, AFailedSaveEndsTheImportAndKeepsWhatCameIn)
{
    for (int i = 0; i < 5; ++i)
        writeCard("card" + std::to_string(i) + ".vcf",
                  "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Contact " + std::to_string(i) + "\r\nEND:VCARD\r\n");
    RefusingStore refusing(store_->store);
    // The real store must be set again before refusing goes out of scope and before the rows are
    // read back.
    PvDataSetPimStore(&refusing);
    EXPECT_EQ(manager_.ReadAddressBook(), 0);
    PvDataSetPimStore(&store_->store);

    ASSERT_FALSE(env().boxes.empty());
    EXPECT_EQ(env().boxes.back(), DataEnvironment::text(textid::IDS_CONTACTS_IMPORT_STOPPED));
    EXPECT_EQ(messages.back(), (Message{WM_COMMAND, IDOK}));
    // The refused contact still counts as done: the position reaches 3 although two entries came
    // in.
    EXPECT_EQ(messages[messages.size() - 2], (Message{WM_IEWAIT_SETPOS, 3}));
    auto rows = pcRowsAfterRestart();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1]->GetName(), "Contact 1");
}

TEST_F(ContactsExchange, ThePcThePhoneAndTheSimGoOutAsNewContactsAndComeBack)
{
    CPhonebookItem& pc = addEntry(STORAGE_PC, "Anna", "+4930111");
    pc.SetHome("0302", -1);
    pc.SetOffice("0303", -1);
    pc.SetFax("0304", -1);
    pc.SetOther("0305", -1);
    pc.SetEmail("anna@example.org");
    pc.SetURL("https://example.org");
    pc.SetMemo("line one\nline two");
    // addEntry stored only the name and the mobile number; the other fields need this save.
    ASSERT_TRUE(pc.Save());
    addEntry(STORAGE_PHONE, "Bernd", "0170");
    addEntry(STORAGE_SIM, "Anna", "+4930111");   // the same entry on the SIM too
    messages.clear();

    EXPECT_EQ(manager_.WriteAddressBook(), 1);
    // The SIM's copy of Anna is not merged with the PC's, so three entries make three steps and
    // three cards.
    EXPECT_EQ(messages, (std::vector<Message>{{WM_IEWAIT_SETRANGE, 3},
                                              {WM_IEWAIT_SETPOS, 1},
                                              {WM_IEWAIT_SETPOS, 2},
                                              {WM_IEWAIT_SETPOS, 3},
                                              {WM_COMMAND, IDOK}}));
    auto written = folderContacts();
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(test::FilesIn(folder()).size(), 3u);   // no temporary file left

    // A second export writes every entry again; the import takes them all.
    EXPECT_EQ(manager_.WriteAddressBook(), 1);
    EXPECT_EQ(folderContacts().size(), 6u);
    DataEnvironment::reset();
    ASSERT_TRUE(CPhonebook::Instance().Load(STORAGE_PC, observer_));
    // Counted after the fresh load, so that the check below measures only what the import adds:
    // six cards, six rows.
    const int before = CPhonebook::Instance().GetItemCount(STORAGE_PC);
    EXPECT_EQ(manager_.ReadAddressBook(), 1);
    auto rows = pcRowsAfterRestart();
    ASSERT_EQ(rows.size(), static_cast<size_t>(before + 6));
    int annas = 0;
    for (const CPhonebookItem* row : rows) {
        // The SIM's Anna was saved without a home number, so its exported copies drop out here.
        if (row->GetName() != "Anna" || row->GetHome() != "0302")
            continue;
        ++annas;
        EXPECT_EQ(row->GetPhone(), "+4930111");
        EXPECT_EQ(row->GetOffice(), "0303");
        EXPECT_EQ(row->GetFax(), "0304");
        EXPECT_EQ(row->GetOther(), "0305");
        EXPECT_EQ(row->GetEmail(), "anna@example.org");
        EXPECT_EQ(row->GetURL(), "https://example.org");
        EXPECT_EQ(row->GetMemo(), "line one\nline two");
    }
    EXPECT_EQ(annas, 3);   // the PC original and the two exported copies
}

// A folder that does not exist yet is no error for the export, unlike a path taken by a file, and
// it is not created while there is nothing to put into it.
TEST_F(ContactsExchange, NothingToExportIsToldWithoutTouchingTheFolder)
{
    EXPECT_EQ(manager_.WriteAddressBook(), 0);
    EXPECT_EQ(env().boxes, std::vector<std::string>{DataEnvironment::text(textid::IDS_NO_PHONEBOOK_TO_EXPORT)});
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(std::filesystem::exists(folder()));
}

// Files of this process may not grow past a size while it lives, so that
// the card written past it fails as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        // A write past the limit raises SIGXFSZ, which by default ends the process. With the
        // signal ignored the write fails with an error instead, so this comes before the limit is
        // set.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit is lowered. The hard one stays as it was, because an unprivileged
        // process could not raise it again.
        rlimit limit{bytes, m_old.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        // The limit is lifted before the old handler returns, so the signal is never deadly while
        // the limit is in force.
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

TEST_F(ContactsExchange, AContactThatCannotBeWrittenEndsTheExportAndKeepsWhatWentOut)
{
    addEntry(STORAGE_PC, "Anna", "0301");
    addEntry(STORAGE_PC, "Bernd", "0302");
    CPhonebookItem& big = addEntry(STORAGE_PC, "Carla", "0303");
    // Memo 50, URL 20 + 30 and e-mail 40 + 12 bytes give this card 152 bytes of text before its
    // line names. It has to pass the limit of 300 while the cards of Anna and Bernd stay under it.
    big.SetMemo(std::string(50, 'm'));
    big.SetURL("https://example.org/" + std::string(30, 'u'));
    big.SetEmail(std::string(40, 'e') + "@example.org");
    ASSERT_TRUE(big.Save());
    addEntry(STORAGE_PC, "Dora", "0304");
    std::filesystem::create_directories(folder());
    messages.clear();
    int result = -1;
    {
        // The limit holds for every file the process writes, so the block covers the export alone
        // and the checks run without it.
        const FileSizeLimit limit(300);
        result = manager_.WriteAddressBook();
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(env().boxes, std::vector<std::string>{DataEnvironment::text(textid::IDS_CONTACTS_EXPORT_STOPPED)});
    EXPECT_EQ(messages.back(), (Message{WM_COMMAND, IDOK}));
    // Carla's failed card counts as the third step. Dora's small card is not reached, which is why
    // two cards remain and not three.
    EXPECT_EQ(messages[messages.size() - 2], (Message{WM_IEWAIT_SETPOS, 3}));
    auto written = folderContacts();
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(test::FilesIn(folder()).size(), 2u);   // the failed card left no temporary file
}

} // namespace
