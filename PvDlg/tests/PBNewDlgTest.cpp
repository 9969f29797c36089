// The phonebook entry dialog typed into as a user does, with the handset's
// phone memory and SIM and the local store behind it: fields and limits per
// store, the checks of OK, and saves that commit only what the store took.
#include "PvDlg/PBNewDlg.h"

#include "PvDlg/tests/DialogPhone.h"
#include "PvDlg/tests/DlgSupport.h"
#include "PvData/DataInterface.h"
#include "Platform/Ui/Format.h"
#include "Resources/TextIds.h"
#include "tests/support/Pump.h"
#include "VLMGSMAPI/Phonebook.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

namespace {

using test::DataEnvironment;

// Loads the phonebook before each test and offers helpers that act through the dialog's controls.
// The results are read from the collection and, where it matters, from the phone itself.
class PBNewPhone : public dlgtest::DialogPhone {
protected:
    void SetUp() override
    {
        dlgtest::DialogPhone::SetUp();
        load();
    }
    // Also called within tests, after a change of model or after entries were written past the
    // collection.
    void load() { DialogPhone::load({&CPhonebook::Instance()}); }
    static QWidget* item(CPBNewDlg& d, UINT id) { return d.GetDlgItem(id); }
    // Keys as a keyboard gives them, also for letters beyond ASCII.
    static void type(CPBNewDlg& d, UINT id, const QString& text)
    {
        QWidget* w = d.GetDlgItem(id);
        focus(d, w);
        // QTest takes plain characters only, so any other letter is sent as a key event without a
        // key code that carries the letter as its text. The loop goes by UTF-16 units, so a
        // character made of two units would arrive as two keys; the texts used here have none.
        for (QChar c : text) {
            if (c.unicode() < 0x80) {
                QTest::keyClick(w, c.toLatin1());
                continue;
            }
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &press);
            QApplication::sendEvent(w, &release);
        }
    }
    static void focus(CPBNewDlg& d, QWidget* w)
    {
        // Only a widget in the active window can have the focus. The wait ends after half a second
        // and reports nothing, so a missing focus shows up later as missing text.
        d.activateWindow();
        QApplication::setActiveWindow(&d);
        w->setFocus();
        test::pumpUntil([&] { return w->hasFocus(); }, std::chrono::milliseconds(500));
    }
    static void clearField(CPBNewDlg& d, UINT id)
    {
        QWidget* w = d.GetDlgItem(id);
        focus(d, w);
        QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(w, Qt::Key_Delete);
    }
    static void ok(CPBNewDlg& d) { QTest::mouseClick(d.GetDlgItem(IDOK), Qt::LeftButton); }
    static std::vector<CPhonebookItem*> listed(STORAGE s) { return test::Listed<CPhonebookItem>(CPhonebook::Instance(), s); }
};

TEST_F(PBNewPhone, TheFieldsAndLimitsFollowTheStore)
{
    // Of the phone models only C100 and C350 enable the memo, and none enables the URL. The SIM
    // keeps no home number or mail address, has the shorter limits, 14 for the name and 20 for a
    // number, and is the only store whose location can be typed in.
    struct Case {
        const char* what;
        const char* model;
        STORAGE storage;
        CPBNewDlg::OPEN_MODE mode;
        bool home, email, url, memo, location;
        int nameLimit, numberLimit;
        bool capacityShown;
    } cases[] = {
        {"PC, add", "VELMORA VRN-A100", STORAGE_PC, CPBNewDlg::OPEN_ADD, true, true, true, true, false, 20, 40, false},
        {"phone without memo", "VELMORA VRN-A100", STORAGE_PHONE, CPBNewDlg::OPEN_ADD, true, true, false, false, false, 30, 40, true},
        {"phone C100 keeps a memo", "VELMORA VRN-C100", STORAGE_PHONE, CPBNewDlg::OPEN_ADD, true, true, false, true, false, 30, 40, true},
        {"phone C320 has none", "VELMORA VRN-C320", STORAGE_PHONE, CPBNewDlg::OPEN_ADD, true, true, false, false, false, 30, 40, true},
        {"phone C350 keeps one", "VELMORA VRN-C350", STORAGE_PHONE, CPBNewDlg::OPEN_ADD, true, true, false, true, false, 30, 40, true},
        {"SIM, add: the location is free", "VELMORA VRN-A100", STORAGE_SIM, CPBNewDlg::OPEN_ADD, false, false, false, false, true, 14, 20, true},
    };
    for (const Case& c : cases) {
        // What the dialog offers depends on the connected model, so the handset comes back under
        // the case's name and the phonebook is read again before the dialog is built.
        reconnectAs(c.model);
        load();
        CPBNewDlg dialog;
        dialog.SetOpenMode(c.mode);
        dialog.SetStorage(c.storage);
        ASSERT_TRUE(dialog.Create()) << c.what;
        EXPECT_EQ(dialog.GetStorage(), c.storage) << c.what;
        EXPECT_EQ(item(dialog, pvdlg::IDC_PB_MOBILE)->isEnabled(), true) << c.what;
        EXPECT_EQ(item(dialog, pvdlg::IDC_PB_HOME)->isEnabled(), c.home) << c.what;
        EXPECT_EQ(item(dialog, pvdlg::IDC_PB_EMAIL)->isEnabled(), c.email) << c.what;
        EXPECT_EQ(item(dialog, pvdlg::IDC_PB_URL)->isEnabled(), c.url) << c.what;
        EXPECT_EQ(item(dialog, pvdlg::IDC_PB_MEMO)->isEnabled(), c.memo) << c.what;
        EXPECT_EQ(item(dialog, pvdlg::IDC_PB_LOCATION)->isEnabled(), c.location) << c.what;
        EXPECT_EQ(dialog.GetMaxLength(CPBNewDlg::ITEM_NAME), c.nameLimit) << c.what;
        EXPECT_EQ(dialog.GetMaxLength(CPBNewDlg::ITEM_OFFICE), c.numberLimit) << c.what;
        EXPECT_EQ(item(dialog, pvdlg::IDC_PB_CAPACITY)->isVisible(), c.capacityShown) << c.what;
        if (c.capacityShown) {
            // The expected text is built from the total that the data layer reports for this
            // store, not from a fixed number.
            STORAGE_INFO info{0, 0};
            GetPboStorageInfo(c.storage, info, false);
            EXPECT_EQ(dialog.GetDlgItemText(pvdlg::IDC_PB_CAPACITY),
                      ui::FormatResourceText(textid::IDS_PHONEBOOK_CAPACITY, {static_cast<int>(info.total)}))
                << c.what;
        }
        // The limit holds while typing: the 41st digit does not arrive.
        type(dialog, pvdlg::IDC_PB_MOBILE, QString(45, u'7'));
        EXPECT_EQ(static_cast<CPvPhoneEdit*>(item(dialog, pvdlg::IDC_PB_MOBILE))->GetWindowText().size(),
                  static_cast<size_t>(c.numberLimit))
            << c.what;
    }
    // Digits past the limit are dropped without a message, in every case above.
    EXPECT_TRUE(boxes().empty());
}

TEST_F(PBNewPhone, ANewEntryTypedInIsSavedToTheSim)
{
    CPBNewDlg dialog;
    dialog.SetStorage(STORAGE_SIM);
    ASSERT_TRUE(dialog.Create());
    type(dialog, pvdlg::IDC_PB_NAME, "Anna Berg");
    type(dialog, pvdlg::IDC_PB_MOBILE, "+49301234");
    ok(dialog);
    EXPECT_TRUE(boxes().empty());
    EXPECT_FALSE(dialog.isVisible());
    const auto sim = listed(STORAGE_SIM);
    ASSERT_EQ(sim.size(), 1u);
    // The pointers are compared: the dialog returns the very object that the collection lists, not
    // a copy.
    EXPECT_EQ(dialog.GetPhonebookItem(), sim[0]);
    EXPECT_EQ(sim[0]->GetName(), "Anna Berg");
    EXPECT_EQ(sim[0]->GetPhone(), "+49301234");
    // Reads the slot back from the phone itself, since the collection could show values that never
    // arrived there. The entry's ID serves as the slot number.
    GSM_PB_ITEM onPhone;
    CGSMPhonebook().ReadItem(GSM_STORAGE_SM, static_cast<int>(sim[0]->PeekID()), &onPhone, true);
    EXPECT_EQ(onPhone.name, "Anna Berg");
    EXPECT_EQ(onPhone.mobile, "+49301234");
}

TEST_F(PBNewPhone, OkChecksEveryFieldBeforeAnythingIsSaved)
{
    entry(STORAGE_SIM, "Taken", "0301"); // slot 1
    // The name limit counts UTF-8 bytes. "Jürgen Müll" has 11 characters and 13 bytes, which fits.
    // "Jürgen Müller" has 13 characters and 15 bytes; its first 12 characters fill the 14, so the
    // last letter is selected, from 12 to 13. Each Chinese character takes 3 bytes: four make 12
    // and the fifth would make 15, so 4 to 5 is selected.
    struct Case {
        const char* what;
        STORAGE storage;
        QString name, mobile, location;
        unsigned box;
        std::pair<int, int> selected; // of the name
    } cases[] = {
        {"a German SIM name at its 14 bytes passes", STORAGE_SIM, QString::fromUtf8("Jürgen Müll"), "0301", "", 0, {}},
        {"one byte more is refused, the rest selected", STORAGE_SIM, QString::fromUtf8("Jürgen Müller"), "0301", "",
         textid::IDS_TEXT_TOO_LONG, {12, 13}},
        {"a Chinese SIM name past 14 bytes", STORAGE_SIM, QString::fromUtf8("王小明先生"), "0301", "",
         textid::IDS_TEXT_TOO_LONG, {4, 5}},
        {"a SIM entry needs its mobile number", STORAGE_SIM, "Nobody", "", "", textid::IDS_NO_NUMBER, {}},
        {"a taken location", STORAGE_SIM, "Second", "0302", "1", textid::IDS_LOCATION_NOT_VALID, {}},
        {"a PC entry needs a number", STORAGE_PC, "Nobody", "", "", textid::IDS_NO_NUMBER, {}},
    };
    for (const Case& c : cases) {
        boxes().clear();
        // Taken anew for each case, because the case that passes leaves its entry in the
        // collection.
        const size_t before = CPhonebook::Instance().Items().size();
        CPBNewDlg dialog;
        dialog.SetStorage(c.storage);
        ASSERT_TRUE(dialog.Create()) << c.what;
        type(dialog, pvdlg::IDC_PB_NAME, c.name);
        type(dialog, pvdlg::IDC_PB_MOBILE, c.mobile);
        if (!c.location.isEmpty()) {
            // Emptied first, so that the typed digit does not join a location the field already
            // shows.
            clearField(dialog, pvdlg::IDC_PB_LOCATION);
            type(dialog, pvdlg::IDC_PB_LOCATION, c.location);
        }
        ok(dialog);
        // A box of 0 marks a case that must pass: exactly one entry more, its name as typed.
        if (c.box == 0) {
            EXPECT_TRUE(boxes().empty()) << c.what;
            EXPECT_EQ(CPhonebook::Instance().Items().size(), before + 1) << c.what;
            EXPECT_EQ(dialog.GetPhonebookItem()->GetName(), c.name.toStdString()) << c.what << ": unchanged";
            continue;
        }
        // One box and no more: OK stops at the first check that fails.
        ASSERT_EQ(boxes().size(), 1u) << c.what;
        EXPECT_EQ(boxes()[0], DataEnvironment::text(c.box)) << c.what;
        EXPECT_TRUE(dialog.isVisible()) << c.what;
        EXPECT_EQ(CPhonebook::Instance().Items().size(), before) << c.what << ": nothing saved";
        if (c.box == textid::IDS_TEXT_TOO_LONG) {
            auto* name = static_cast<CUTF8Edit*>(item(dialog, pvdlg::IDC_PB_NAME));
            // The selection is counted in characters, although the limit is counted in bytes.
            EXPECT_EQ(std::make_pair(name->SelStart(), name->SelEnd()), c.selected) << c.what;
        }
    }
}

TEST_F(PBNewPhone, AnEditTheStoreRefusesKeepsTheListedEntryAsItWas)
{
    CPhonebookItem* anna = entry(STORAGE_SIM, "Anna", "0301");
    ASSERT_NE(anna, nullptr);
    // The phone answers the write of the new values "memory full".
    handset().addRule(handset::Rule::cmeError("AT+CPBW=" + std::to_string(anna->PeekID()) + ",", 20));
    CPBNewDlg dialog;
    dialog.SetOpenMode(CPBNewDlg::OPEN_EDIT);
    dialog.SetPBItemToEdit(anna);
    dialog.SetStorage(STORAGE_SIM);
    ASSERT_TRUE(dialog.Create());
    EXPECT_FALSE(item(dialog, pvdlg::IDC_PB_PC)->isEnabled()) << "an edit keeps its store's radio only";
    EXPECT_FALSE(item(dialog, pvdlg::IDC_PB_LOCATION)->isEnabled());
    focus(dialog, item(dialog, pvdlg::IDC_PB_NAME));
    // Puts the caret behind "Anna", so that the typed text is added to the name. The field already
    // has the focus, so type() does not move the caret again.
    QTest::keyClick(item(dialog, pvdlg::IDC_PB_NAME), Qt::Key_End);
    type(dialog, pvdlg::IDC_PB_NAME, " Bergmann");
    ok(dialog);
    EXPECT_TRUE(dialog.isVisible()) << "the dialog stays with what the user typed";
    EXPECT_EQ(boxes(), std::vector<std::string>{DataEnvironment::text(textid::IDS_SAVE_REFUSED)});
    // Checked before the pointer is used again, since an entry that had left the collection could
    // no longer be read.
    ASSERT_TRUE(CPhonebook::Instance().IsIn(anna));
    EXPECT_EQ(anna->GetName(), "Anna");
    EXPECT_EQ(anna->GetPhone(), "0301");
    // The collection alone would not show whether the refused write changed the slot, so the phone
    // is asked as well.
    GSM_PB_ITEM onPhone;
    CGSMPhonebook().ReadItem(GSM_STORAGE_SM, static_cast<int>(anna->PeekID()), &onPhone, true);
    EXPECT_EQ(onPhone.name, "Anna") << "the phone has the old entry back";

    // The second try is taken.
    boxes().clear();
    // The same dialog with the same typed text; nothing is entered again. The listed object itself
    // takes the new name, so the pointer from the start of the test still serves.
    ok(dialog);
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(anna->GetName(), "Anna Bergmann");
}

TEST_F(PBNewPhone, EditingAnEntryIntoAnotherStoreMovesItOnlyWhenTheTargetTakesIt)
{
    CPhonebookItem* pc = entry(STORAGE_PC, "Carla", "0301", "0302");
    // Gives the entry a second field that the SIM cannot keep, besides the office number.
    pc->SetEmail("carla@example.org");
    // No slot in the rule, because the place on the SIM is not known before the dialog picks it.
    // As above, only the first write is refused.
    handset().addRule(handset::Rule::cmeError("AT+CPBW=", 20));
    {
        CPBNewDlg dialog;
        dialog.SetPBItemToEdit(pc);
        dialog.SetOpenMode(CPBNewDlg::OPEN_EDIT);
        dialog.SetStorage(STORAGE_PC);
        ASSERT_TRUE(dialog.Create());
        // An edit offers its own store only; the frame's move is the same save here.
        dialog.SetStorage(STORAGE_SIM);
        ok(dialog);
        EXPECT_TRUE(dialog.isVisible());
        ASSERT_FALSE(boxes().empty());
        // A new place that is refused gives a different message from a refused change within the
        // same store.
        EXPECT_EQ(boxes().back(), DataEnvironment::text(textid::IDS_SAVE_STORE_FULL));
        EXPECT_TRUE(listed(STORAGE_SIM).empty());
        // The PC entry must outlast the failed move with all its fields, since it is removed only
        // after the SIM has taken the new one.
        ASSERT_TRUE(CPhonebook::Instance().IsIn(pc));
        EXPECT_EQ(pc->GetOffice(), "0302");
        boxes().clear();
        ok(dialog);
        EXPECT_TRUE(boxes().empty());
        const auto sim = listed(STORAGE_SIM);
        ASSERT_EQ(sim.size(), 1u);
        // After a move the dialog returns the new SIM entry. The old pointer is not used from here
        // on, as its entry has left the collection.
        EXPECT_EQ(dialog.GetPhonebookItem(), sim[0]);
        EXPECT_EQ(sim[0]->GetName(), "Carla");
        EXPECT_EQ(sim[0]->GetOffice(), "") << "the SIM keeps name and mobile only";
        EXPECT_EQ(sim[0]->GetEmail(), "");
        EXPECT_TRUE(listed(STORAGE_PC).empty()) << "the PC entry went";
    }
}

TEST_F(PBNewPhone, APhoneEntryOnAModelWithoutMemoShowsAndSavesAnEmptyOne)
{
    CPhonebookItem* paul = entry(STORAGE_PHONE, "Paul", "0301");
    // Set on the listed object only and not saved, so the entry holds a memo that this model's
    // phone memory does not keep.
    paul->SetMemo("left over");
    CPBNewDlg dialog;
    dialog.SetOpenMode(CPBNewDlg::OPEN_EDIT);
    dialog.SetPBItemToEdit(paul);
    dialog.SetStorage(STORAGE_PHONE);
    ASSERT_TRUE(dialog.Create());
    auto* memo = static_cast<CUTF8Edit*>(item(dialog, pvdlg::IDC_PB_MEMO));
    EXPECT_FALSE(memo->isEnabled());
    EXPECT_EQ(memo->ProgramText(), "");
    // Nothing was typed. Saving takes the empty field as the memo, and so the left-over text
    // disappears from the listed entry.
    ok(dialog);
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(paul->GetMemo(), "");
}

TEST_F(PBNewPhone, StoresThatCannotTakeANewEntry)
{
    // The phone memory not loaded: the radio stays, the PC set-up too.
    CPhonebook::Instance().SetLoadState(STORAGE_PHONE, LOADSTATE_NOT_LOADED);
    {
        CPBNewDlg dialog;
        ASSERT_TRUE(dialog.Create());
        // The click moves the radio, but the fields cannot follow it to a store that is not
        // loaded. The URL, which a phone entry lacks, stays enabled, and no capacity is shown.
        QTest::mouseClick(item(dialog, pvdlg::IDC_PB_PHONE), Qt::LeftButton);
        EXPECT_EQ(boxes(), std::vector<std::string>{DataEnvironment::text(textid::IDS_STORE_NOT_LOADED)});
        EXPECT_TRUE(dialog.IsDlgButtonChecked(pvdlg::IDC_PB_PHONE));
        EXPECT_TRUE(item(dialog, pvdlg::IDC_PB_URL)->isEnabled()) << "the PC set-up stays";
        EXPECT_FALSE(item(dialog, pvdlg::IDC_PB_CAPACITY)->isVisible());
    }
    // A full SIM: told, and the dialog closes at once.
    boxes().clear();
    // Fills the 250 places of the SIM directly on the phone. The collection learns nothing of
    // this, which is why it is loaded again before the dialog opens.
    for (int slot = 1; slot <= 250; ++slot) {
        GSM_PB_ITEM e;
        e.name = "n" + std::to_string(slot);
        e.mobile = "0301";
        e.mobileType = 129;
        CGSMPhonebook().WriteItem(GSM_STORAGE_SM, slot, &e, true);
    }
    load();
    CPBNewDlg dialog;
    dialog.SetStorage(STORAGE_SIM);
    // Nobody clicks anything here: DoModal returns only because the dialog ends itself when it
    // finds the store full.
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(boxes(), std::vector<std::string>{DataEnvironment::text(textid::IDS_STORE_FULL)});
}

TEST_F(PBNewPhone, GoingOffline)
{
    CPhonebookItem* sim = entry(STORAGE_SIM, "Sina", "0170");
    CPhonebookItem* pc = entry(STORAGE_PC, "Pia", "0301");
    // What counts is where the edited entry lives. An entry on the SIM cannot be saved without the
    // phone, so its dialog closes and keeps its store. A PC entry is not affected, and a new entry
    // belongs to no store yet, so it can change over to the PC.
    struct Case {
        const char* what;
        CPBNewDlg::OPEN_MODE mode;
        CPhonebookItem* edited;
        STORAGE storage;
        bool stays;
        STORAGE after;
    } cases[] = {
        {"an edit on the SIM closes", CPBNewDlg::OPEN_EDIT, sim, STORAGE_SIM, false, STORAGE_SIM},
        {"an edit on the PC stays", CPBNewDlg::OPEN_EDIT, pc, STORAGE_PC, true, STORAGE_PC},
        {"a new SIM entry goes to the PC", CPBNewDlg::OPEN_ADD, nullptr, STORAGE_SIM, true, STORAGE_PC},
    };
    for (const Case& c : cases) {
        CPBNewDlg dialog;
        dialog.SetOpenMode(c.mode);
        dialog.SetPBItemToEdit(c.edited);
        dialog.SetStorage(c.storage);
        ASSERT_TRUE(dialog.Create()) << c.what;
        // Sent to the window directly, with the handset still connected, so only the dialog's own
        // reaction is tested.
        SendMessage(dialog.GetSafeHwnd(), WM_OFFLINE, 0, 0);
        EXPECT_EQ(dialog.isVisible(), c.stays) << c.what;
        EXPECT_EQ(dialog.GetStorage(), c.after) << c.what;
        // Only the new entry has changed its store, so the radio must show the PC, and the SIM can
        // no longer be chosen.
        if (c.stays && c.mode == CPBNewDlg::OPEN_ADD) {
            EXPECT_TRUE(dialog.IsDlgButtonChecked(pvdlg::IDC_PB_PC)) << c.what;
            EXPECT_FALSE(item(dialog, pvdlg::IDC_PB_SIM)->isEnabled()) << c.what;
        }
    }
}

TEST_F(PBNewPhone, LooksRightInEachLanguage)
{
    CPhonebookItem* e = entry(STORAGE_PC, "Maximilian Mustermann", "+491701234567", "*31#0301234");
    std::unique_ptr<CPBNewDlg> dialog;
    // Two forms of the dialog, each in both languages: an edit on the PC with all its fields
    // filled as far as the entry goes, and an empty new entry on the SIM.
    for (STORAGE storage : {STORAGE_PC, STORAGE_SIM}) {
        dlgtest::CheckLookInEachLanguage(
            storage == STORAGE_PC ? "phonebook-entry-edit-pc" : "phonebook-entry-new-sim",
            [&](dlgtest::Language) {
                dialog = std::make_unique<CPBNewDlg>();
                // The mode and the entry are set for the PC only; for the SIM the dialog keeps its
                // initial mode, which adds an entry.
                if (storage == STORAGE_PC) {
                    dialog->SetOpenMode(CPBNewDlg::OPEN_EDIT);
                    dialog->SetPBItemToEdit(e);
                }
                dialog->SetStorage(storage);
                EXPECT_TRUE(dialog->Create());
                return static_cast<QWidget*>(dialog.get());
            },
            [&] { dialog.reset(); });
    }
}

} // namespace
