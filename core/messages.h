// User messages, operation names and the grid's error cell text, shared by the communicators and
// the windows. All texts are UTF-8.
#pragma once

// Marks a text the window shows translated (QCoreApplication::translate in the context
// "Kalvar"); lupdate reads it as QT_TRANSLATE_NOOP. The text itself stays as it is.
#define KALVAR_TRANSLATE_NOOP(context, text) text

namespace kalvar {

inline constexpr const char* msgConnectionTestOk =
    KALVAR_TRANSLATE_NOOP("Kalvar", "Test připojení proběhl úspěšně.");
inline constexpr const char* msgConnectionTestFailed =
    KALVAR_TRANSLATE_NOOP("Kalvar", "Test připojení selhal.");
inline constexpr const char* msgConnectFailed = KALVAR_TRANSLATE_NOOP(
    "Kalvar", "Připojení na datový zdroj selhalo, zkontrolujte prosím nastavení.");
inline constexpr const char* msgTablesDropped =
    KALVAR_TRANSLATE_NOOP("Kalvar", "Testovací tabulky byly smazány.");
inline constexpr const char* msgTablesCreated =
    KALVAR_TRANSLATE_NOOP("Kalvar", "Testovací tabulky byly vytvořeny.");
inline constexpr const char* msgTablesFilled =
    KALVAR_TRANSLATE_NOOP("Kalvar", "Testovací tabulky byly naplněny zkušebními daty.");
inline constexpr const char* msgTablesCleared =
    KALVAR_TRANSLATE_NOOP("Kalvar", "Testovací tabulky byly vyprázdněny.");
inline constexpr const char* msgLockTestDescription1 = KALVAR_TRANSLATE_NOOP(
    "Kalvar",
    "Bude proveden výběr dvou množin dat, kde obě budou obsahovat stejný řádek a ten se pokusíme "
    "změnit v obou množinách.");
inline constexpr const char* msgLockTestDescription2 = KALVAR_TRANSLATE_NOOP(
    "Kalvar",
    "Bude proveden výběr dvou množin dat, z nichž jedna bude obsahovat několik řádků a druhá bude "
    "obsahovat jen jeden řádek, který je i v druhé množině. Tento společný řádek se pokusíme se "
    "změnit v obou množinách.");
inline constexpr const char* msgTestFinished = KALVAR_TRANSLATE_NOOP("Kalvar", "Test byl dokončen");
inline constexpr const char* msgNoTestData = KALVAR_TRANSLATE_NOOP(
    "Kalvar",
    "Tabulky jsou prázdné nebo neexistují. Pro běh tohoto testu je potřeba nejprve tabulky "
    "naplnit zkušebními daty.");
inline constexpr const char* msgNotConnected =
    KALVAR_TRANSLATE_NOOP("Kalvar", "Komunikátor není připojen k datovému zdroji.");
inline constexpr const char* msgUnprepareFailed =
    KALVAR_TRANSLATE_NOOP("Kalvar", "Chyba funkce unprepareTableForBrowsing.");

// The conflict test's progress line for a positioned update that changed other than one row,
// after the editor's "1: " or "2: ": "Ovladač změnil 10 řádků místo jednoho".
inline constexpr const char* msgRowsChangedBefore = "Ovladač změnil ";
inline constexpr const char* msgRowsChangedAfter = " místo jednoho";
// The same when the driver gave no row count.
inline constexpr const char* msgRowsChangedUnknown =
    KALVAR_TRANSLATE_NOOP("Kalvar", "Ovladač neuvedl, kolik řádků změnil");
// "řádek" in the form a number before it asks for: 1 řádek, 2 až 4 řádky, 0 a 5 a více řádků.
inline constexpr const char* rowsNoun(long long count) {
  return count == 1 ? "řádek" : count >= 2 && count <= 4 ? "řádky" : "řádků";
}

// Operation names: what each operation writes into the duration log.
inline constexpr const char* opConnect =
    KALVAR_TRANSLATE_NOOP("Kalvar", "Připojení k datovému zdroji");
inline constexpr const char* opDisconnect =
    KALVAR_TRANSLATE_NOOP("Kalvar", "Odpojení od datového zdroje");
inline constexpr const char* opCanCreateTables =
    KALVAR_TRANSLATE_NOOP("Kalvar", "Test na schopnost vytvoření testovacích tabulek");
inline constexpr const char* opCanDropTables =
    KALVAR_TRANSLATE_NOOP("Kalvar", "Test na schopnost zrušení testovacích tabulek");
inline constexpr const char* opIsReadOnly =
    KALVAR_TRANSLATE_NOOP("Kalvar", "Testování, zda je datový zdroj pouze pro čtení");
inline constexpr const char* opCreateTables =
    KALVAR_TRANSLATE_NOOP("Kalvar", "Vytvoření testovacích tabulek");
inline constexpr const char* opDropTables =
    KALVAR_TRANSLATE_NOOP("Kalvar", "Zrušení testovacích tabulek");
inline constexpr const char* opTablesExist =
    KALVAR_TRANSLATE_NOOP("Kalvar", "Test na existenci testovacích tabulek");
inline constexpr const char* opGenerateData =
    KALVAR_TRANSLATE_NOOP("Kalvar", "Generování zkušebních dat");
inline constexpr const char* opClearData = KALVAR_TRANSLATE_NOOP("Kalvar", "Mazání dat z tabulek");
inline constexpr const char* opDataExist =
    KALVAR_TRANSLATE_NOOP("Kalvar", "Test na existenci dat v testovacích tabulkách");
inline constexpr const char* opRecordLockTest =
    KALVAR_TRANSLATE_NOOP("Kalvar", "Test konfliktu současné editace z více vláken");
inline constexpr const char* opReportErrors =
    KALVAR_TRANSLATE_NOOP("Kalvar", "Výpis chybových hlášení");
inline constexpr const char* opPrepareTableForBrowsing =
    KALVAR_TRANSLATE_NOOP("Kalvar", "Předpřipravení tabulky pro prohlížení");
inline constexpr const char* opGetCellData =
    KALVAR_TRANSLATE_NOOP("Kalvar", "Získání dat pro buňku");
inline constexpr const char* opUnprepareTableForBrowsing =
    KALVAR_TRANSLATE_NOOP("Kalvar", "Uvolnění zdrojů použitých na předpřipravení tabulky");
inline constexpr const char* opGetInfo =
    KALVAR_TRANSLATE_NOOP("Kalvar", "Získání informací o použité databázové vrstvě a ovladači");
// The fill of generateData sent through parameter arrays; an operation of the ODBC
// communicator alone.
inline constexpr const char* opGenerateDataInArrays =
    KALVAR_TRANSLATE_NOOP("Kalvar", "Generování zkušebních dat polem parametrů");

// Shown when the driver refused to end the session: after its records, whether the program then
// ended it (rolling back what was open) or could not.
inline constexpr const char* msgDisconnectedAfterRollback =
    "Ovladač odmítl odpojení. Neukončená transakce byla odvolána a spojení bylo ukončeno.";
inline constexpr const char* msgDisconnectFailed =
    "Spojení s datovým zdrojem se nepodařilo ukončit.";
// The driver manager could not list the installed drivers and gave no reason.
inline constexpr const char* msgDriverListFailed =
    "Správce ovladačů ODBC nevrátil seznam nainstalovaných ovladačů.";
// In the driver facts, in place of a fact the driver could not give.
inline constexpr const char* msgInfoFailed = "nepodařilo se zjistit";
// A conflict-test type other than the two the test has.
inline constexpr const char* msgUnknownLockTestType = "Neznámý typ testu konfliktu.";

// After the duration of a failed operation's line in the duration log.
inline constexpr const char* logFailedMark = " (neúspěšně)";

// Text of a grid cell whose data cannot be had.
inline constexpr const char* cellErrorText = "Error";

}  // namespace kalvar
