// User messages, operation names and the grid's error cell text, shared by the communicators and
// the windows. All texts are UTF-8.
#pragma once

namespace kalvar {

inline constexpr const char* msgConnectionTestOk = "Test připojení proběhl úspěšně.";
inline constexpr const char* msgConnectionTestFailed = "Test připojení selhal.";
inline constexpr const char* msgConnectFailed =
    "Připojení na datový zdroj selhalo, zkontrolujte prosím nastavení.";
inline constexpr const char* msgTablesDropped = "Testovací tabulky byly smazány.";
inline constexpr const char* msgTablesCreated = "Testovací tabulky byly vytvořeny.";
inline constexpr const char* msgTablesFilled = "Testovací tabulky byly naplněny zkušebními daty.";
inline constexpr const char* msgTablesCleared = "Testovací tabulky byly vyprázdněny.";
inline constexpr const char* msgLockTestDescription1 =
    "Bude proveden výběr dvou množin dat, kde obě budou obsahovat stejný řádek a ten se pokusíme "
    "změnit v obou množinách.";
inline constexpr const char* msgLockTestDescription2 =
    "Bude proveden výběr dvou množin dat, z nichž jedna bude obsahovat několik řádků a druhá bude "
    "obsahovat jen jeden řádek, který je i v druhé množině. Tento společný řádek se pokusíme se "
    "změnit v obou množinách.";
inline constexpr const char* msgTestFinished = "Test byl dokončen";
inline constexpr const char* msgNoTestData =
    "Tabulky jsou prázdné nebo neexistují. Pro běh tohoto testu je potřeba nejprve tabulky "
    "naplnit zkušebními daty.";
inline constexpr const char* msgNotConnected = "Komunikátor není připojen k datovému zdroji.";
inline constexpr const char* msgUnprepareFailed = "Chyba funkce unprepareTableForBrowsing.";

// The conflict test's progress line for a positioned update that changed other than one row,
// after the editor's "1: " or "2: ": "Ovladač změnil 10 řádků místo jednoho".
inline constexpr const char* msgRowsChangedBefore = "Ovladač změnil ";
inline constexpr const char* msgRowsChangedAfter = " místo jednoho";
// The same when the driver gave no row count.
inline constexpr const char* msgRowsChangedUnknown = "Ovladač neuvedl, kolik řádků změnil";
// "řádek" in the form a number before it asks for: 1 řádek, 2 až 4 řádky, 0 a 5 a více řádků.
inline constexpr const char* rowsNoun(long long count) {
  return count == 1 ? "řádek" : count >= 2 && count <= 4 ? "řádky" : "řádků";
}

// Operation names: what each operation writes into the duration log.
inline constexpr const char* opConnect = "Připojení k datovému zdroji";
inline constexpr const char* opDisconnect = "Odpojení od datového zdroje";
inline constexpr const char* opCanCreateTables = "Test na schopnost vytvoření testovacích tabulek";
inline constexpr const char* opCanDropTables = "Test na schopnost zrušení testovacích tabulek";
inline constexpr const char* opIsReadOnly = "Testování, zda je datový zdroj pouze pro čtení";
inline constexpr const char* opCreateTables = "Vytvoření testovacích tabulek";
inline constexpr const char* opDropTables = "Zrušení testovacích tabulek";
inline constexpr const char* opTablesExist = "Test na existenci testovacích tabulek";
inline constexpr const char* opGenerateData = "Generování zkušebních dat";
inline constexpr const char* opClearData = "Mazání dat z tabulek";
inline constexpr const char* opDataExist = "Test na existenci dat v testovacích tabulkách";
inline constexpr const char* opRecordLockTest = "Test konfliktu současné editace z více vláken";
inline constexpr const char* opReportErrors = "Výpis chybových hlášení";
inline constexpr const char* opPrepareTableForBrowsing = "Předpřipravení tabulky pro prohlížení";
inline constexpr const char* opGetCellData = "Získání dat pro buňku";
inline constexpr const char* opUnprepareTableForBrowsing =
    "Uvolnění zdrojů použitých na předpřipravení tabulky";
inline constexpr const char* opGetInfo = "Získání informací o použité databázové vrstvě a ovladači";
// The fill of generateData sent through parameter arrays; an operation of the ODBC
// communicator alone.
inline constexpr const char* opGenerateDataInArrays = "Generování zkušebních dat polem parametrů";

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
