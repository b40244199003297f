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

// The conflict test's progress line for a positioned update, %1 the editor (1 or 2): one row
// changed; another count, %2 the count with its noun ("10 řádků"); no count given.
inline constexpr const char* msgRowChanged = KALVAR_TRANSLATE_NOOP("Kalvar", "%1: Řádek změněn");
inline constexpr const char* msgRowsChanged =
    KALVAR_TRANSLATE_NOOP("Kalvar", "%1: Ovladač změnil %2 místo jednoho");
inline constexpr const char* msgRowsChangedUnknown =
    KALVAR_TRANSLATE_NOOP("Kalvar", "%1: Ovladač neuvedl, kolik řádků změnil");
// "řádek" in the form a number before it asks for: 1 řádek, 2 až 4 řádky, 0 a 5 a více řádků.
inline constexpr const char* rowNoun = KALVAR_TRANSLATE_NOOP("Kalvar", "řádek");
inline constexpr const char* rowsNounFew = KALVAR_TRANSLATE_NOOP("Kalvar", "řádky");
inline constexpr const char* rowsNounMany = KALVAR_TRANSLATE_NOOP("Kalvar", "řádků");
inline constexpr const char* rowsNoun(long long count) {
  return count == 1 ? rowNoun : count >= 2 && count <= 4 ? rowsNounFew : rowsNounMany;
}

// The conflict test's lines, whole messages with the table and column names, numbers and the
// driver's answers put in: %1 the editor (1 or 2) where a line names one.
inline constexpr const char* lockCreatingStatements =
    KALVAR_TRANSLATE_NOOP("Kalvar", "Vytváření příkazů");
inline constexpr const char* lockCursorNames =
    KALVAR_TRANSLATE_NOOP("Kalvar", "Zjištění jmen kurzorů");
inline constexpr const char* lockChangingRow =
    KALVAR_TRANSLATE_NOOP("Kalvar", "%1: Měním řádek ...");
inline constexpr const char* lockClosing =
    KALVAR_TRANSLATE_NOOP("Kalvar", "Zavření kurzorů a uvolnění příkazů");
// %2 the table, %3 its key column.
inline constexpr const char* lockSingleRowSelection =
    KALVAR_TRANSLATE_NOOP("Kalvar", "%1: Vybrání řádku tabulky %2 kde %3=1");
inline constexpr const char* lockAllRowsSelection =
    KALVAR_TRANSLATE_NOOP("Kalvar", "%1: Vybrání všech řádků tabulky %2");
inline constexpr const char* lockPositioning =
    KALVAR_TRANSLATE_NOOP("Kalvar", "%1: Přemístění kurzoru na řádek s %2=1");
// %2 the driver's message.
inline constexpr const char* lockUpdateFailed =
    KALVAR_TRANSLATE_NOOP("Kalvar", "%1: Při změně řádku došlo k chybě - %2");
inline constexpr const char* lockResetting =
    KALVAR_TRANSLATE_NOOP("Kalvar", "Vrácení hodnoty 'filler' do tabulky %1");
// The last line: where a run stopped (%1 the step's line) and why, the driver's record (%2
// SQLSTATE, %3 message, %4 native error) or, without one, the return code (%2); or that it ran
// whole and what the updates changed (%1 the list of the updates that changed other than one
// row, each "%1 (změna %2)" with the count and the update's number, joined by lockAnd).
inline constexpr const char* lockStoppedWithRecord =
    KALVAR_TRANSLATE_NOOP("Kalvar", "Výsledek: test se zastavil v kroku „%1“: [%2] %3 (native %4)");
inline constexpr const char* lockStoppedWithoutRecord = KALVAR_TRANSLATE_NOOP(
    "Kalvar", "Výsledek: test se zastavil v kroku „%1“: %2, ovladač neuvedl důvod");
inline constexpr const char* lockCompleted = KALVAR_TRANSLATE_NOOP(
    "Kalvar", "Výsledek: test proběhl celý, každá změna změnila jeden řádek.");
inline constexpr const char* lockCompletedDeviating = KALVAR_TRANSLATE_NOOP(
    "Kalvar", "Výsledek: test proběhl celý, ale ovladač místo jednoho řádku změnil %1.");
inline constexpr const char* lockDeviation = KALVAR_TRANSLATE_NOOP("Kalvar", "%1 (změna %2)");
inline constexpr const char* lockCountUnknown = KALVAR_TRANSLATE_NOOP("Kalvar", "neuvedl kolik");
inline constexpr const char* lockAnd = KALVAR_TRANSLATE_NOOP("Kalvar", " a ");

// The verdict that ends the conflict test's outcome line, in the battery's words too (pass,
// unsupported, fault); %1 is the key column, %2 the keys, %3 and %4 counts.
inline constexpr const char* verdictPass = KALVAR_TRANSLATE_NOOP(
    "Kalvar", "Verdikt: v pořádku (pass) – změnil se jen řádek pod kurzorem.");
inline constexpr const char* verdictNotClaimed =
    KALVAR_TRANSLATE_NOOP("Kalvar",
                          "Verdikt: nepodporováno (unsupported) – ovladač neohlašuje poziční změnu "
                          "(SQL_CA1_POSITIONED_UPDATE).");
inline constexpr const char* verdictClaimedWithoutForUpdate =
    KALVAR_TRANSLATE_NOOP("Kalvar",
                          "Verdikt: nepodporováno (unsupported) – ovladač ohlašuje poziční změnu "
                          "(SQL_CA1_POSITIONED_UPDATE), ale výběr testu nemá FOR UPDATE.");
inline constexpr const char* verdictOthersChanged = KALVAR_TRANSLATE_NOOP(
    "Kalvar",
    "Verdikt: chyba ovladače (fault) – změnily se i řádky, na kterých kurzor nestál: %1 %2.");
inline constexpr const char* verdictRefusedYetChanged = KALVAR_TRANSLATE_NOOP(
    "Kalvar", "Verdikt: chyba ovladače (fault) – změny selhaly, a přesto se změnily řádky: %1 %2.");
inline constexpr const char* verdictRowUnchanged = KALVAR_TRANSLATE_NOOP(
    "Kalvar",
    "Verdikt: chyba ovladače (fault) – ovladač hlásil úspěch, ale řádek pod kurzorem se "
    "nezměnil.");
inline constexpr const char* verdictTriggerCount = KALVAR_TRANSLATE_NOOP(
    "Kalvar",
    "Verdikt: chyba ovladače (fault) – úspěšných změn bylo %3, trigger viděl přepsaných řádků %4.");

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
inline constexpr const char* opCountRows =
    KALVAR_TRANSLATE_NOOP("Kalvar", "Zjištění počtu řádků v testovacích tabulkách");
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
inline constexpr const char* msgDisconnectedAfterRollback = KALVAR_TRANSLATE_NOOP(
    "Kalvar",
    "Ovladač odmítl odpojení. Neukončená transakce byla odvolána a spojení bylo ukončeno.");
inline constexpr const char* msgDisconnectFailed =
    KALVAR_TRANSLATE_NOOP("Kalvar", "Spojení s datovým zdrojem se nepodařilo ukončit.");
// The driver manager could not list the installed drivers and gave no reason.
inline constexpr const char* msgDriverListFailed = KALVAR_TRANSLATE_NOOP(
    "Kalvar", "Správce ovladačů ODBC nevrátil seznam nainstalovaných ovladačů.");
// In the driver facts, in place of a fact the driver could not give.
inline constexpr const char* msgInfoFailed =
    KALVAR_TRANSLATE_NOOP("Kalvar", "nepodařilo se zjistit");
// A conflict-test type other than the two the test has.
inline constexpr const char* msgUnknownLockTestType =
    KALVAR_TRANSLATE_NOOP("Kalvar", "Neznámý typ testu konfliktu.");

// After the duration of a failed operation's line in the duration log.
inline constexpr const char* logFailedMark = KALVAR_TRANSLATE_NOOP("Kalvar", " (neúspěšně)");
// Why a connect failed, after its line's failure mark and the separator; a driver's record may
// follow after ": ".
inline constexpr const char* logCauseSeparator = " – ";
inline constexpr const char* logConnectRefused =
    KALVAR_TRANSLATE_NOOP("Kalvar", "ovladač odmítl připojení");
inline constexpr const char* logConnectTimedOut =
    KALVAR_TRANSLATE_NOOP("Kalvar", "server neodpověděl včas");
inline constexpr const char* logConnectGivenUp =
    KALVAR_TRANSLATE_NOOP("Kalvar", "uživatel přestal čekat na ovladač");
inline constexpr const char* logConnectCancelled =
    KALVAR_TRANSLATE_NOOP("Kalvar", "uživatel zrušil doplnění přihlašovacího řetězce");
inline constexpr const char* logConnectNoHandle =
    KALVAR_TRANSLATE_NOOP("Kalvar", "správce ovladačů nepřidělil spojení");

// After the duration of an operation the driver honestly declined (the conflict test on a
// driver without positioned updates).
inline constexpr const char* logUnsupportedMark =
    KALVAR_TRANSLATE_NOOP("Kalvar", " (nepodporováno)");

// Text of a grid cell whose data cannot be had.
inline constexpr const char* cellErrorText = "Error";

}  // namespace kalvar
