// A German language library for the tests: the CSV column titles and values
// as a translation would have them, unlike every built-in name.
#include "Resources/LanguageTables.h"

namespace {

const RES_TEXT kTexts[] = {
    {28829, "(Kein Name)"},
    {28888, "Niedrig"}, {28889, "Mittel"}, {28890, "Hoch"},
    {28891, "Ja"}, {28892, "Nein"},
    {28893, "Erledigt"}, {28894, "Offen"},
    {28895, "Aktiv"}, {28896, "Inaktiv"},
    {28899, "Vorname Nachname"}, {28900, "Mobiltelefon"}, {28901, "Privat"}, {28902, "Geschäftlich"},
    {28903, "Telefax"}, {28904, "Weitere Nummer"}, {28905, "Elektronische Post"}, {28906, "Webseite"},
    {28907, "Notiz"}, {28908, "Art"}, {28909, "Datum"}, {28910, "Nachricht"}, {28911, "Wecker"},
    {28912, "Weckzeit"}, {28913, "Betreff"}, {28914, "Eingeschaltet"}, {28915, "Status"},
    {28916, "Priorität"}, {28917, "Fälligkeit gesetzt"}, {28918, "Erledigt am"},
    {29040, "%d Einträge übernommen, %d nicht gespeichert."},
};

} // namespace

QUILLON_LANGUAGE_TABLES(0x0407, kTexts)
