// A sample language library for the layer's tests: the sample templates with
// English texts, or (SAMPLE_GERMAN) the same templates with longer German ones.
#include "Platform/Ui/tests/SampleIds.h"
#include "Resources/LanguageTables.h"

namespace {

#include "Resources/Templates/TemplateSyntax.inc"
// This table, the menus and the keys stand outside the SAMPLE_GERMAN switch, so both languages
// share one layout and differ only in language id and texts.
const RES_DIALOG_ITEM kSampleItems[] = {
#include "Platform/Ui/tests/SampleDialogs.inc"
};
// A flat list that spells out a tree: T_MENU and each T_POPUP open a level, and a T_END_MENU
// closes the innermost one. The four openers here need their four ends; 60513 closes inside 60510
// before 60515 opens. The ids 60510 to 60516 have their captions in kTexts, so a new caption needs
// an entry in both language lists.
const RES_MENU_ITEM kSampleMenus[] = {
    T_MENU(60500)
    T_POPUP(60510)
        T_DEFAULT_COMMAND(40961, 60511)
        T_SEPARATOR()
        T_COMMAND(40975, 60512)
        T_POPUP(60513)
            T_COMMAND(40976, 60514)
        T_END_MENU()
    T_END_MENU()
    T_POPUP(60515)
        T_COMMAND(40978, 60516)
    T_END_MENU()
    T_END_MENU()
};
// Each key names the menu 60500 and one of its commands. A command may have several keys: 40975
// answers to both Ctrl+X and Shift+Del.
const RES_ACCEL kSampleKeys[] = {
    T_KEY(60500, 40961, "F5")
    T_KEY(60500, 40975, "Ctrl+X")
    T_KEY(60500, 40975, "Shift+Del")
};
#include "Resources/Templates/TemplateSyntaxEnd.inc"

#ifdef SAMPLE_GERMAN
constexpr WORD kLanguage = 1031;
// A dialog id can serve as a text id too: IDD_CONTACT keys a text of three lines split by
// newlines. The bare numbers at the end are the menu captions, where & marks the access key.
const RES_TEXT kTexts[] = {
    {textid::IDS_BUTTON_OK, "OK"},
    {textid::IDS_BUTTON_CANCEL, "Abbrechen"},
    {textid::IDS_BUTTON_BACK, "< Zurück"},
    {textid::IDS_BUTTON_NEXT, "Weiter >"},
    {textid::IDS_BUTTON_FINISH, "Fertigstellen"},
    {textid::IDS_MESSAGE_CAPTION, "Velmora Quillon"},
    {sample::IDS_CONTACT_CAPTION, "Neuer Telefonbucheintrag"},
    {sample::IDD_CONTACT, "Geben Sie den Namen und die Rufnummern des Kontakts ein.\nWählen Sie den Speicherort.\nDie Telefonnummer darf höchstens 40 Ziffern haben."},
    {sample::IDS_NAME, "Vollständiger Name des Kontakts:"},
    {sample::IDS_NUMBER, "Mobiltelefonnummer (international):"},
    {sample::IDS_STORE, "Speicherort des Eintrags"},
    {sample::IDS_PC, "Lokaler Speicher auf dem Computer"},
    {sample::IDS_PHONE, "Telefonspeicher"},
    {sample::IDS_SIM, "SIM-Karte"},
    {sample::IDS_FAVOURITE, "Zu den Favoriten hinzufügen"},
    {sample::IDS_CAPACITY, "Freie Speicherplätze auf der SIM-Karte: 187 von 250"},
    {sample::IDS_QUESTION_CAPTION, "Kennwort des Mobiltelefons"},
    {sample::IDS_QUESTION, "Das Mobiltelefon ist gesperrt. Geben Sie das Kennwort ein, um fortzufahren."},
    {sample::IDS_WIZARD_CAPTION, "Import und Export"},
    {60510, "&Datei"}, {60511, "&Neu laden"}, {60512, "&Ausschneiden"}, {60513, "&Mehr"},
    {60514, "&Kopieren"}, {60515, "&Bearbeiten"}, {60516, "&Löschen"},
};
#else
constexpr WORD kLanguage = kEnglishLanguageId;
const RES_TEXT kTexts[] = {
    {textid::IDS_BUTTON_OK, "OK"},
    {textid::IDS_BUTTON_CANCEL, "Cancel"},
    {textid::IDS_BUTTON_BACK, "< Back"},
    {textid::IDS_BUTTON_NEXT, "Next >"},
    {textid::IDS_BUTTON_FINISH, "Finish"},
    {textid::IDS_MESSAGE_CAPTION, "Velmora Quillon"},
    {textid::IDS_UNEXPECTED_ERROR, "The operation could not be completed because of an unexpected error."},
    {textid::IDS_PARSE_INTEGER, "Please enter a whole number."},
    {sample::IDS_CONTACT_CAPTION, "New phonebook entry"},
    {sample::IDD_CONTACT, "Enter the contact's name and numbers.\nChoose where the entry is kept.\nA number has at most 40 digits."},
    {sample::IDS_NAME, "Name:"},
    {sample::IDS_NUMBER, "Mobile:"},
    {sample::IDS_STORE, "Keep the entry in"},
    {sample::IDS_PC, "PC"},
    {sample::IDS_PHONE, "Phone"},
    {sample::IDS_SIM, "SIM card"},
    {sample::IDS_FAVOURITE, "Favourite"},
    {sample::IDS_CAPACITY, "Free SIM places: 187 of 250"},
    {sample::IDS_QUESTION_CAPTION, "Handset password"},
    {sample::IDS_QUESTION, "The handset is locked. Enter its password to go on."},
    {sample::IDS_WIZARD_CAPTION, "Import and export"},
    {60510, "&File"}, {60511, "&Reload"}, {60512, "Cu&t"}, {60513, "&More"},
    {60514, "&Copy"}, {60515, "&Edit"}, {60516, "&Delete"},
};
#endif

// The counts come from std::size, so they follow the arrays when a row is added. The arrays have
// static storage, so the pointers stay valid as long as this library is loaded.
const RES_TABLES kTables = {sizeof(RES_TABLES), kLanguage, kTexts, static_cast<uint32_t>(std::size(kTexts)),
                            kSampleItems, static_cast<uint32_t>(std::size(kSampleItems)),
                            kSampleMenus, static_cast<uint32_t>(std::size(kSampleMenus)),
                            kSampleKeys, static_cast<uint32_t>(std::size(kSampleKeys))};

} // namespace

// extern "C" keeps the name unmangled so that it can be looked up by name, and the visibility
// attribute exports it even in a build that hides symbols by default. The caller gets a pointer to
// static data and must not free it.
extern "C" __attribute__((visibility("default"))) const RES_TABLES* QuillonResourceTables() { return &kTables; }
