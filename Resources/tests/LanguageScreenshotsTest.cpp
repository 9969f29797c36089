// The dialogs a user meets first, in every language library: the setup
// dialog, the phonebook entry dialog and the SMS composer laid out with each
// language's texts (nothing cut, nothing overlapping) and saved as
// screenshots; and every text drawn by a font the machine has, Chinese by
// the CJK face.
#include "PvDlg/NewMsgDlg.h"
#include "PvDlg/PBNewDlg.h"
#include "PvDlg/PvPhoneEditEx.h"
#include "PvDlg/tests/DialogPhone.h"
#include "PvMain/AppSettings.h"
#include "PvMain/SetupDlg.h"

#include "Platform/Ui/Dialog.h"
#include "Platform/Ui/Fonts.h"
#include "Platform/Ui/Screenshots.h"
#include "Platform/Ui/tests/SampleSupport.h"
#include "Platform/Win/ResourceLibrary.h"
#include "Platform/Win/Settings.h"
#include "PvData/Sms.h"
#include "tests/support/Pump.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QRawFont>
#include <QString>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>

namespace fs = std::filesystem;

namespace {

// Puts windows and texts through each language library and checks that they lay out cleanly and
// can be drawn. AllLanguages gives the list that the loops walk. CurrentLanguage switches the
// process-wide resource library for one scope, so a window has to be built and destroyed inside
// that scope. The LanguageWindows tests hand a builder and a closer to checkEachLanguage, which
// does the switching, measuring and saving. The font test loads the libraries directly and never
// makes them current.
struct Language {
    QString hex;
    std::string path;
};

// English and every library built from Resources/Lang.
std::vector<Language> AllLanguages()
{
    std::vector<Language> out = {{"0409", PVRES_PATH}};
    // Folder names are the language ids, so a folder "0407" stands for LANG_DIR/PvR0407.so. Plain
    // files are skipped. A folder whose library was not built still gets an entry, and the tests
    // then fail when they load it.
    for (const auto& entry : fs::directory_iterator(fs::path(SOURCE_ROOT) / "Resources/Lang"))
        if (entry.is_directory()) {
            const std::string hex = entry.path().filename().string();
            out.push_back({QString::fromStdString(hex), std::string(LANG_DIR) + "/PvR" + hex + ".so"});
        }
    // directory_iterator promises no order, so sorting by the hex text makes each run walk the
    // languages in the same sequence.
    std::sort(out.begin(), out.end(), [](const Language& a, const Language& b) { return a.hex < b.hex; });
    return out;
}

class CurrentLanguage {
public:
    // Reports a failed load with EXPECT because gtest's fatal asserts cannot be used in a
    // constructor; the test therefore runs on after the failure.
    explicit CurrentLanguage(const Language& language)
    {
        std::string error;
        auto library = CResourceLibrary::Load(language.path, &error);
        EXPECT_TRUE(library) << language.path << ": " << error;
        // The setter hands back the library it replaces. Holding that one until the destructor
        // lets nested scopes unwind in reverse order.
        m_previous = SetCurrentResourceLibrary(std::move(library));
    }
    ~CurrentLanguage() { SetCurrentResourceLibrary(std::move(m_previous)); }
    // A copy would also restore the previous library when it died, possibly while the original
    // scope was still in use.
    CurrentLanguage(const CurrentLanguage&) = delete;
    CurrentLanguage& operator=(const CurrentLanguage&) = delete;

private:
    std::shared_ptr<const CResourceLibrary> m_previous;
};

// Keeps the settings in a temporary folder while it lives. dir is a member, so it exists before
// the constructor body uses it and is removed only after the destructor body has reloaded the
// settings.
class SettingsFolder {
public:
    SettingsFolder() { CSettings::Instance().Reload((dir / "user.conf").string(), (dir / "machine.conf").string()); }
    ~SettingsFolder() { CSettings::Instance().Reload(); }
    test::TempDir dir;
};

class LanguageWindows : public dlgtest::DialogPhone {
protected:
    void SetUp() override
    {
        dlgtest::DialogPhone::SetUp();
        load({&CPhonebook::Instance(), &CSMS::Instance()});
    }

    // Shows the window `make` builds in every language, checks its layout and
    // saves it as "Lang-<LCID>-<name>".
    void checkEachLanguage(const QString& name, const std::function<QWidget*()>& make,
                           const std::function<void()>& close)
    {
        for (const Language& language : AllLanguages()) {
            CurrentLanguage current(language);
            // Built after the switch above, so that the window takes its texts from this
            // language's library.
            QWidget* window = make();
            // A fatal assert returns from this helper only: the remaining languages are skipped,
            // but the calling test body goes on.
            ASSERT_NE(window, nullptr) << name.toStdString();
            // Lets pending Qt events run, so that the layout is measured and captured after they
            // have been handled.
            test::pumpFor(std::chrono::milliseconds(20));
            std::string why;
            // Not fatal, so a bad layout is still saved as a screenshot below and the other
            // languages are still checked.
            EXPECT_TRUE(test::LaidOutCleanly(*window, &why))
                << name.toStdString() << " in " << language.hex.toStdString() << ": " << why;
            ui::SaveScreenshot(*window, "Lang-" + language.hex + "-" + name);
            // Has to come before the end of the loop body, where current puts the previous library
            // back; the window is thus destroyed under the language it was built with.
            close();
        }
    }

    // As a fixture member it is constructed before SetUp runs and destroyed after TearDown, so the
    // temporary settings cover the whole test.
    SettingsFolder settings_;
};

TEST_F(LanguageWindows, SetupDialog)
{
    // Set once ahead of the loop, so every language's dialog meets the same stored values.
    appsettings::SetUserName("Maximiliane Mustermann-Schönberger");
    appsettings::SetMobileNumber("+491701234567");
    appsettings::SetEmail("maximiliane@example.org");
    // Lives outside both lambdas, which capture it by reference: the builder fills it and the
    // closer empties it. checkEachLanguage gets a bare pointer and owns nothing.
    std::unique_ptr<CSetupDlg> dialog;
    checkEachLanguage(
        "setup-dialog",
        [&] {
            dialog = std::make_unique<CSetupDlg>();
            EXPECT_TRUE(dialog->Create());
            return static_cast<QWidget*>(dialog.get());
        },
        [&] { dialog.reset(); });
}

TEST_F(LanguageWindows, PhonebookEntryDialog)
{
    // One entry serves every language, so the pointer has to stay valid until the loop is over.
    CPhonebookItem* e = entry(STORAGE_PC, "Maximilian Mustermann", "+491701234567", "0301234567");
    std::unique_ptr<CPBNewDlg> dialog;
    checkEachLanguage(
        "phonebook-entry",
        [&] {
            dialog = std::make_unique<CPBNewDlg>();
            dialog->SetOpenMode(CPBNewDlg::OPEN_EDIT);
            dialog->SetPBItemToEdit(e);
            dialog->SetStorage(STORAGE_PC);
            EXPECT_TRUE(dialog->Create());
            return static_cast<QWidget*>(dialog.get());
        },
        [&] { dialog.reset(); });
}

TEST_F(LanguageWindows, SmsComposer)
{
    std::unique_ptr<CNewMsgDlg> dialog;
    checkEachLanguage(
        "sms-composer",
        [&] {
            dialog = std::make_unique<CNewMsgDlg>();
            dialog->SetStorageType(STORAGE_PHONE);
            EXPECT_TRUE(dialog->Create());
            // The recipients control is looked up only after Create, because the window's controls
            // do not exist earlier. The cast is unchecked, so this id has to belong to a
            // CPvPhoneEditEx in the template.
            static_cast<CPvPhoneEditEx*>(dialog->GetDlgItem(pvdlg::IDC_MSG_RECIPIENTS))->SetProgramText("0301234; 0401234");
            return static_cast<QWidget*>(dialog.get());
        },
        [&] { dialog.reset(); });
}

// Every dialog template of the libraries built bare (its controls and their
// texts, none of a dialog's own code): whatever lays out cleanly in English
// does so in every language. The German ones, the longest, are saved
// ("Lang-0407-template-<id>").
TEST(LanguageTemplates, EveryTemplateLaysOutInEveryLanguageAsInEnglish)
{
    std::vector<UINT> templates;
    {
        // The library is needed only to collect the ids. They are copied as numbers, so nothing
        // points into its tables once this block releases it.
        const auto english = CResourceLibrary::Load(PVRES_PATH);
        ASSERT_TRUE(english);
        const RES_TABLES& tables = english->Tables();
        for (uint32_t i = 0; i < tables.dialogItemCount; ++i)
            if (tables.dialogItems[i].kind == RES_ITEM_DIALOG)
                templates.push_back(tables.dialogItems[i].id);
    }
    // With an empty list the loops below would check nothing and the test would still pass.
    ASSERT_FALSE(templates.empty());
    std::set<UINT> cleanInEnglish;
    for (const Language& language : AllLanguages()) {
        CurrentLanguage current(language);
        for (UINT id : templates) {
            ui::CDialog dialog(id);
            // Fatal: a library that lacks one of the English templates ends the whole test here.
            ASSERT_TRUE(dialog.Create()) << language.hex.toStdString() << " template " << id;
            test::pumpFor(std::chrono::milliseconds(5));
            std::string why;
            const bool clean = test::LaidOutCleanly(dialog, &why);
            if (language.hex == "0409") {
                if (clean)
                    cleanInEnglish.insert(id);
            } else if (cleanInEnglish.contains(id)) {
                EXPECT_TRUE(clean) << "template " << id << " in " << language.hex.toStdString() << ": " << why;
            }
            if (language.hex == "0407")
                ui::SaveScreenshot(dialog, QString("Lang-0407-template-%1").arg(id));
            dialog.DestroyWindow();
        }
    }
    EXPECT_FALSE(cleanInEnglish.empty());
}

// Every character of every text has a glyph in the dialogs' own face or in
// the CJK face every font falls back to, so no text shows as empty boxes.
TEST(LanguageFonts, EveryTextHasItsGlyphs)
{
    // Fatal because QFont silently substitutes another face for a missing one, and the glyph
    // checks would then be made against the substitute.
    ASSERT_TRUE(QFontDatabase::families(QFontDatabase::SimplifiedChinese).contains(ui::kCjkFallbackFace))
        << "the CJK face is not installed";
    ASSERT_TRUE(QFontDatabase::families(QFontDatabase::TraditionalChinese).contains(ui::kCjkFallbackFace));
    const QFont dialogFont = ui::DialogFont();
    EXPECT_TRUE(dialogFont.families().contains(ui::kCjkFallbackFace));
    // A QRawFont is one physical face without Qt's fallback, so each of the two answers for its
    // own glyphs only and both have to be asked.
    const QRawFont primary = QRawFont::fromFont(dialogFont);
    const QRawFont cjk = QRawFont::fromFont(QFont(ui::kCjkFallbackFace));
    ASSERT_TRUE(cjk.isValid());
    for (const Language& language : AllLanguages()) {
        std::string error;
        const auto library = CResourceLibrary::Load(language.path, &error);
        ASSERT_TRUE(library) << error;
        const RES_TABLES& tables = library->Tables();
        for (uint32_t i = 0; i < tables.textCount; ++i) {
            const QString text = QString::fromUtf8(tables.texts[i].text);
            // Going through UCS-4 checks a character beyond U+FFFF as one code point instead of
            // two surrogates.
            for (char32_t c : text.toUcs4()) {
                // Control characters such as the line feed (0x0A) are not drawn and need no glyph;
                // the space (0x20) is checked.
                if (c < 0x20)
                    continue;
                // Not fatal, so one run lists every missing glyph. The text id is streamed before
                // std::hex and stays decimal; only the code point prints in hex.
                EXPECT_TRUE(primary.supportsCharacter(c) || cjk.supportsCharacter(c))
                    << language.hex.toStdString() << " text " << tables.texts[i].id << ": U+" << std::hex
                    << static_cast<unsigned>(c) << " has no glyph";
            }
        }
    }
}

} // namespace
