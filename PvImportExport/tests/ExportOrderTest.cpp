// The export's order of stores with the handset behind the phone and SIM
// sides: the SIM's entries first, then the phone's, then the PC's.
#include "PvImportExport/IEController.h"

#include "PvData/Document.h"
#include "PvData/tests/DataFixture.h"
#include "Resources/TextIds.h"
#include "VLMGSMAPI/Sms.h"
#include "tests/support/TempDir.h"

namespace {

using test::Book;
using test::Messages;

class ExportOrder : public test::DataPhone {
protected:
    test::TempDir dir{true};
    CPvDoc doc;
    test::FakeObserver observer;
};

TEST_F(ExportOrder, SimEntriesComeFirstThenThePhonesThenThePcs)
{
    ASSERT_TRUE(Book().Load(STORAGE_ALL, observer));
    ASSERT_TRUE(Messages().Load(STORAGE_ALL, observer));
    for (const auto& [store, name] : {std::pair{STORAGE_PC, "pc one"}, {STORAGE_PHONE, "phone one"},
                                      {STORAGE_SIM, "sim one"}, {STORAGE_PC, "pc two"}, {STORAGE_PHONE, "phone two"}}) {
        auto e = std::make_unique<CPhonebookItem>(store);
        e->SetName(name);
        e->SetPhone(store == STORAGE_SIM ? "0301" : "0171", -1);
        ASSERT_TRUE(Book().AddItem(e)) << name;
        auto m = std::make_unique<CSMSItem>(store);
        m->SetMessage(std::string("to ") + name);
        m->SetPhone("0301", -1);
        m->SetTime(COleDateTime(2005, 8, 5, 9, 3, 0));
        ASSERT_TRUE(Messages().AddItem(m)) << name;
    }
    CIEController controller;
    controller.SetDocument(&doc);
    controller.SetCategoryInfo(IECATEGORY_PHONEBOOK);
    controller.SetPathInfo(dir / "book.csv");
    controller.CSVExport();
    controller.SetCategoryInfo(IECATEGORY_SMS);
    controller.SetPathInfo(dir / "sms.csv");
    controller.CSVExport();

    const std::string book = test::TempDir::readFile(dir / "book.csv");
    size_t at = 0;
    for (const char* name : {"sim one", "phone one", "phone two", "pc one", "pc two"}) {
        size_t found = book.find(std::string("\"") + name + "\"", at);
        ASSERT_NE(found, std::string::npos) << name << " in\n" << book;
        at = found;
    }
    // A message takes the name the phonebook finds for its number: the SIM's.
    const std::string sms = test::TempDir::readFile(dir / "sms.csv");
    at = 0;
    for (const char* text : {"to sim one", "to phone one", "to phone two", "to pc one", "to pc two"}) {
        size_t found = sms.find(std::string("\"sim one\",\"0301\",\"2005-08-05-09-03\",\"") + text + "\"", at);
        ASSERT_NE(found, std::string::npos) << text << " in\n" << sms;
        at = found;
    }
}

TEST_F(ExportOrder, PartsOfConcatenatedMessagesCountButHaveNoRow)
{
    // Two parts of one message and a WAP push on the phone, nothing else.
    CGSMSMS sms;
    sms.SetMsgFormat(1);
    sms.SetTextModeParam(0x51, 167, 0, 0);   // a user-data header present
    int index = 0;
    sms.SaveMessage(GSM_STORAGE_ME, "+491701111111", 145, GSM_SMS_REC_READ, "0500031202014861", &index, true);
    sms.SaveMessage(GSM_STORAGE_ME, "+491701111111", 145, GSM_SMS_REC_READ, "0500031202024861", &index, true);
    sms.SetTextModeParam(0x11, 167, 0, 0);
    sms.SaveMessage(GSM_STORAGE_ME, "0301", 129, GSM_SMS_REC_UNREAD, "//cburl http://example.org/push", &index, true);
    ASSERT_TRUE(Messages().Load(STORAGE_PHONE, observer));
    ASSERT_FALSE(Messages().Items().empty());
    for (const auto& item : Messages().Items())
        ASSERT_NE(dynamic_cast<const CEMSItem*>(item.get()), nullptr);

    CIEController controller;
    controller.SetDocument(&doc);
    controller.SetCategoryInfo(IECATEGORY_SMS);
    controller.SetPathInfo(dir / "parts.csv");
    env().boxes.clear();
    controller.CSVExport();
    EXPECT_EQ(test::TempDir::readFile(dir / "parts.csv"), "\"Name\",\"Phone No.\",\"Date\",\"Message\",\"Type\"\r\n");
    EXPECT_TRUE(env().boxes.empty());
}

} // namespace
