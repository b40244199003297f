<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="cs">
<context>
    <name>Kalvar</name>
    <message>
        <source>Připojení k datovému zdroji</source>
        <translation>Connecting to the data source</translation>
    </message>
    <message>
        <source>Ovladač potřebuje k připojení další údaje. Doplňte prosím přihlašovací řetězec:</source>
        <translation>The driver needs more details to connect. Please complete the connection string:</translation>
    </message>
    <message>
        <source>Ovladač odmítl připojení. Doplňte prosím přihlašovací řetězec:</source>
        <translation>The driver refused the connection. Please complete the connection string:</translation>
    </message>
    <message>
        <source>Klíčové slovo</source>
        <translation>Keyword</translation>
    </message>
    <message>
        <source>Hodnota</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>&amp;Přidat položku</source>
        <translation>&amp;Add item</translation>
    </message>
    <message>
        <source>Storno</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Vybrat soubor databáze</source>
        <translation>Choose the database file</translation>
    </message>
    <message>
        <source>Soubor databáze</source>
        <translation>Database file</translation>
    </message>
    <message>
        <source>Databáze SQLite (*.db *.sqlite *.sqlite3)</source>
        <translation>SQLite databases (*.db *.sqlite *.sqlite3)</translation>
    </message>
    <message>
        <source>Všechny soubory (*)</source>
        <translation>All files (*)</translation>
    </message>
    <message>
        <source>Složka:</source>
        <translation>Look in:</translation>
    </message>
    <message>
        <source>&amp;Jméno souboru:</source>
        <translation>File &amp;name:</translation>
    </message>
    <message>
        <source>Typ souboru:</source>
        <translation>Files of type:</translation>
    </message>
    <message>
        <source>&amp;Vybrat</source>
        <translation>&amp;Choose</translation>
    </message>
    <message>
        <source>Zvolte datový zdroj, který bude použit při testování databázové metavrstvy ODBC. Doporučujeme také vyzkoušet funkčnost připojení k tomuto datovému zdroji. Zvolené nastavení datového zdroje bude uloženo pro příští použití.</source>
        <translation>Choose the data source to be used for testing the ODBC database layer. We also recommend testing the connection to this data source. The data source settings chosen will be saved for next time.</translation>
    </message>
    <message>
        <source>Tlačítkem Start testu se provede test na vznik konfliktu při současné editaci množiny dat z více vláken. Můžeme si vybrat z několika typů testů a uvidíme, jak jednotlivé databázové vrstvy (v tomto případě ODBC) tyto konflikty řeší.</source>
        <translation>The Start test button runs a test of the conflict that arises when a set of data is edited from several threads at once. Several types of test can be chosen, and we shall see how each database layer (here ODBC) resolves these conflicts.</translation>
    </message>
    <message>
        <source>Zde vidíte některé zajímavé informace o databázové metavrstvě nebo zvoleném ovladači, které by mohly být užitečné při implementaci reálné aplikace. Tyto a mnoho dalších informací lze získat pomocí funkce SQLGetInfo v ODBC.</source>
        <translation>Here you see some interesting facts about the database layer or the chosen driver that could be useful when implementing a real application. These and many more can be had through the ODBC function SQLGetInfo.</translation>
    </message>
    <message>
        <source>Program pro testování databázové metavrstvy ODBC</source>
        <translation>A program for testing the ODBC database layer</translation>
    </message>
    <message>
        <source>Otestováno pouze na datových zdrojích &quot;SQL Server&quot; a &quot;MySQL ODBC 3.51 Driver&quot;</source>
        <translation>Tested only on the data sources &quot;SQL Server&quot; and &quot;MySQL ODBC 3.51 Driver&quot;</translation>
    </message>
    <message>
        <source>Poznámka: Výsledek testu plně závisí na ovladači, který je použit pro připojení k datovému zdroji. Některé ovladače záznamy zamykají pro editaci, jiné používají optimistický přístup.</source>
        <translation>Note: The result of the test depends wholly on the driver used to connect to the data source. Some drivers lock rows for editing, others take an optimistic approach.</translation>
    </message>
    <message>
        <source>Seznam akcí</source>
        <translation>Actions</translation>
    </message>
    <message>
        <source>Volba datového zdroje</source>
        <translation>Choosing the data source</translation>
    </message>
    <message>
        <source>Generování a prohlížení dat</source>
        <translation>Generating and browsing data</translation>
    </message>
    <message>
        <source>Test konfliktu současné editace</source>
        <translation>Concurrent editing conflict test</translation>
    </message>
    <message>
        <source>Informace o metavrstvě</source>
        <translation>About the database layer</translation>
    </message>
    <message>
        <source>O programu</source>
        <translation>About</translation>
    </message>
    <message>
        <source>POZOR: Z důvodu jednoduchosti tohoto příkladu nejsou nijak šifrována zadávaná hesla. Proto se může stát, že bude vaše heslo pro přístup k datovému zdroji zobrazeno na obrazovce a uloženo v konfiguračním souboru.</source>
        <translation>WARNING: To keep this example simple, the passwords entered are not encrypted in any way. Your password for the data source may therefore be shown on the screen and saved in the settings file.</translation>
    </message>
    <message>
        <source>&amp;Datový zdroj pro připojení:</source>
        <translation>&amp;Data source to connect to:</translation>
    </message>
    <message>
        <source>&amp;Test připojení k datovému zdroji</source>
        <translation>&amp;Test the connection</translation>
    </message>
    <message>
        <source>&amp;Přihlašovací řetězec:</source>
        <translation>Connection &amp;string:</translation>
    </message>
    <message>
        <source>1. výběr řádku, editace - 2. výběr řádku, editace</source>
        <translation>1. select a row, edit - 2. select the row, edit</translation>
    </message>
    <message>
        <source>1. výběr řádku, editace - 2. výběr několika řádků, editace stejného</source>
        <translation>1. select a row, edit - 2. select several rows, edit the same one</translation>
    </message>
    <message>
        <source>&amp;Typ testu:</source>
        <translation>Test &amp;type:</translation>
    </message>
    <message>
        <source>&amp;Start testu</source>
        <translation>&amp;Start test</translation>
    </message>
    <message>
        <source>&amp;Průběh testu:</source>
        <translation>Test &amp;progress:</translation>
    </message>
    <message>
        <source>Napsali vývojáři projektu Kalvar</source>
        <translation>Written by the developers of the Kalvar project</translation>
    </message>
    <message>
        <source>Zde můžete vytvářet a mazat tabulky, naplnit je zkušebními daty nebo naopak vyprázdnit a prohlížet si jejich obsah. Pokud existují tabulky, zobrazí se mřížka se záložkami pro každou tabulku. Přepínáním záložek se bude zobrazovat obsah příslušné tabulky.</source>
        <translation>Here you can create and drop the tables, fill them with sample data or empty them again, and browse their contents. When the tables exist, a grid with a tab for each table is shown. Switching tabs shows the contents of that table.</translation>
    </message>
    <message>
        <source>&amp;Vytvoření tabulek</source>
        <translation>&amp;Create tables</translation>
    </message>
    <message>
        <source>&amp;Generování zkušebních dat</source>
        <translation>&amp;Generate sample data</translation>
    </message>
    <message>
        <source>Vy&amp;prázdnění tabulek</source>
        <translation>Em&amp;pty tables</translation>
    </message>
    <message>
        <source>&amp;Smazání tabulek</source>
        <translation>&amp;Drop tables</translation>
    </message>
    <message>
        <source>Test připojení proběhl úspěšně.</source>
        <translation>The connection test succeeded.</translation>
    </message>
    <message>
        <source>Test připojení selhal.</source>
        <translation>The connection test failed.</translation>
    </message>
    <message>
        <source>Připojení na datový zdroj selhalo, zkontrolujte prosím nastavení.</source>
        <translation>Connecting to the data source failed, please check the settings.</translation>
    </message>
    <message>
        <source>Testovací tabulky byly smazány.</source>
        <translation>The test tables have been dropped.</translation>
    </message>
    <message>
        <source>Testovací tabulky byly vytvořeny.</source>
        <translation>The test tables have been created.</translation>
    </message>
    <message>
        <source>Testovací tabulky byly naplněny zkušebními daty.</source>
        <translation>The test tables have been filled with sample data.</translation>
    </message>
    <message>
        <source>Testovací tabulky byly vyprázdněny.</source>
        <translation>The test tables have been emptied.</translation>
    </message>
    <message>
        <source>Bude proveden výběr dvou množin dat, kde obě budou obsahovat stejný řádek a ten se pokusíme změnit v obou množinách.</source>
        <translation>Two sets of data will be selected, both holding the same row, and we shall try to change that row in both sets.</translation>
    </message>
    <message>
        <source>Bude proveden výběr dvou množin dat, z nichž jedna bude obsahovat několik řádků a druhá bude obsahovat jen jeden řádek, který je i v druhé množině. Tento společný řádek se pokusíme se změnit v obou množinách.</source>
        <translation>Two sets of data will be selected, one holding several rows and the other only one row, which is also in the first set. We shall try to change this common row in both sets.</translation>
    </message>
    <message>
        <source>Test byl dokončen</source>
        <translation>The test has finished</translation>
    </message>
    <message>
        <source>Tabulky jsou prázdné nebo neexistují. Pro běh tohoto testu je potřeba nejprve tabulky naplnit zkušebními daty.</source>
        <translation>The tables are empty or do not exist. This test needs the tables filled with sample data first.</translation>
    </message>
    <message>
        <source>Komunikátor není připojen k datovému zdroji.</source>
        <translation>The communicator is not connected to a data source.</translation>
    </message>
    <message>
        <source>Chyba funkce unprepareTableForBrowsing.</source>
        <translation>The function unprepareTableForBrowsing failed.</translation>
    </message>
    <message>
        <source>Odpojení od datového zdroje</source>
        <translation>Disconnecting from the data source</translation>
    </message>
    <message>
        <source>Test na schopnost vytvoření testovacích tabulek</source>
        <translation>Test whether the test tables can be created</translation>
    </message>
    <message>
        <source>Test na schopnost zrušení testovacích tabulek</source>
        <translation>Test whether the test tables can be dropped</translation>
    </message>
    <message>
        <source>Testování, zda je datový zdroj pouze pro čtení</source>
        <translation>Test whether the data source is read-only</translation>
    </message>
    <message>
        <source>Vytvoření testovacích tabulek</source>
        <translation>Creating the test tables</translation>
    </message>
    <message>
        <source>Zrušení testovacích tabulek</source>
        <translation>Dropping the test tables</translation>
    </message>
    <message>
        <source>Test na existenci testovacích tabulek</source>
        <translation>Test whether the test tables exist</translation>
    </message>
    <message>
        <source>Generování zkušebních dat</source>
        <translation>Generating sample data</translation>
    </message>
    <message>
        <source>Mazání dat z tabulek</source>
        <translation>Deleting the data from the tables</translation>
    </message>
    <message>
        <source>Test na existenci dat v testovacích tabulkách</source>
        <translation>Test whether the test tables hold data</translation>
    </message>
    <message>
        <source>Test konfliktu současné editace z více vláken</source>
        <translation>Test of the conflict of concurrent editing from several threads</translation>
    </message>
    <message>
        <source>Výpis chybových hlášení</source>
        <translation>Listing the error messages</translation>
    </message>
    <message>
        <source>Předpřipravení tabulky pro prohlížení</source>
        <translation>Preparing a table for browsing</translation>
    </message>
    <message>
        <source>Získání dat pro buňku</source>
        <translation>Getting the data for a cell</translation>
    </message>
    <message>
        <source>Uvolnění zdrojů použitých na předpřipravení tabulky</source>
        <translation>Releasing the resources of a table&apos;s preparation</translation>
    </message>
    <message>
        <source>Získání informací o použité databázové vrstvě a ovladači</source>
        <translation>Getting facts about the database layer and driver used</translation>
    </message>
    <message>
        <source>Generování zkušebních dat polem parametrů</source>
        <translation>Generating sample data through parameter arrays</translation>
    </message>
    <message>
        <source>Verze Správce ovladačů ODBC</source>
        <translation>Version of the ODBC Driver Manager</translation>
    </message>
    <message>
        <source>Verze ODBC podporovaná Správcem ovladačů</source>
        <translation>ODBC version supported by the Driver Manager</translation>
    </message>
    <message>
        <source>Jméno použitého ovladače</source>
        <translation>Name of the driver used</translation>
    </message>
    <message>
        <source>Verze použitého ovladače</source>
        <translation>Version of the driver used</translation>
    </message>
    <message>
        <source>Verze ODBC podporovaná ovladačem</source>
        <translation>ODBC version supported by the driver</translation>
    </message>
    <message>
        <source>Jméno datového zdroje</source>
        <translation>Name of the data source</translation>
    </message>
    <message>
        <source>Je datový zdroj pouze pro čtení</source>
        <translation>Is the data source read-only</translation>
    </message>
    <message>
        <source>Jméno DBMS produktu, ke kterému přistupujeme</source>
        <translation>Name of the DBMS product accessed</translation>
    </message>
    <message>
        <source>Verze DBMS produktu</source>
        <translation>Version of the DBMS product</translation>
    </message>
    <message>
        <source>Jméno serveru, ke kterému jsme připojeni</source>
        <translation>Name of the server connected to</translation>
    </message>
    <message>
        <source>Jméno databáze</source>
        <translation>Name of the database</translation>
    </message>
    <message>
        <source>Vytváření příkazů</source>
        <translation>Creating the statements</translation>
    </message>
    <message>
        <source>Zjištění jmen kurzorů</source>
        <translation>Getting the cursor names</translation>
    </message>
    <message>
        <source>Zavření kurzorů a uvolnění příkazů</source>
        <translation>Closing the cursors and freeing the statements</translation>
    </message>
    <message>
        <source>Upravte prosím přihlašovací řetězec. Uložen bude, až se s ním podaří připojit:</source>
        <translation>Please edit the connection string. It will be saved once a connection with it succeeds:</translation>
    </message>
    <message>
        <source>Server neodpověděl včas. Zkontrolujte prosím adresu a port serveru:</source>
        <translation>The server did not answer in time. Please check the server&apos;s address and port:</translation>
    </message>
    <message>
        <source>Server odmítl spojení nebo na zadané adrese a portu žádný neběží. Zkontrolujte prosím adresu a port serveru:</source>
        <translation>The server refused the connection, or none is running at the given address and port. Please check the server&apos;s address and port:</translation>
    </message>
    <message>
        <source>Server odmítl přihlášení. Zadejte prosím jméno a heslo znovu:</source>
        <translation>The server refused the login. Please enter the user name and password again:</translation>
    </message>
    <message>
        <source>Ovladač ani datový zdroj tohoto jména není nainstalován. Opravte prosím přihlašovací řetězec:</source>
        <translation>No driver or data source of this name is installed. Please correct the connection string:</translation>
    </message>
    <message>
        <source>Ovladač odmítl připojení a neuvedl žádný důvod. Změňte prosím přihlašovací řetězec:</source>
        <translation>The driver refused the connection and gave no reason. Please change the connection string:</translation>
    </message>
    <message>
        <source>Probíhá připojování k datovému zdroji…</source>
        <translation>Connecting to the data source…</translation>
    </message>
    <message>
        <source>&amp;Přestat čekat</source>
        <translation>&amp;Stop waiting</translation>
    </message>
    <message>
        <source>Čekání na odpověď ovladače: %1 s</source>
        <translation>Waiting for the driver&apos;s answer: %1 s</translation>
    </message>
    <message>
        <source>Čekání ukončeno.</source>
        <translation>Waiting ended.</translation>
    </message>
    <message>
        <source>&amp;Upravit přihlašovací řetězec…</source>
        <translation>&amp;Edit connection string…</translation>
    </message>
    <message>
        <source>Připojení bylo zrušeno.</source>
        <translation>The connect was cancelled.</translation>
    </message>
    <message>
        <source>Čekání na ovladač bylo ukončeno.</source>
        <translation>The wait for the driver was ended.</translation>
    </message>
    <message>
        <source>Ukončení programu</source>
        <translation>Quit the program</translation>
    </message>
    <message>
        <source>Právě probíhá operace s databází. Ukončíte-li program, operace bude přerušena.

Opravdu chcete program ukončit?</source>
        <translation>A database operation is in progress. If you quit the program, the operation will be interrupted.

Do you really want to quit?</translation>
    </message>
    <message>
        <source>řádek</source>
        <translation>row</translation>
    </message>
    <message>
        <source>řádky</source>
        <translation>rows</translation>
    </message>
    <message>
        <source>řádků</source>
        <translation>rows</translation>
    </message>
    <message>
        <source>Výsledek: test proběhl celý, každá změna změnila jeden řádek.</source>
        <translation>Outcome: the test ran whole, every update changed one row.</translation>
    </message>
    <message>
        <source>neuvedl kolik</source>
        <translation>it did not say how many</translation>
    </message>
    <message>
        <source>Ovladač odmítl odpojení. Neukončená transakce byla odvolána a spojení bylo ukončeno.</source>
        <translation>The driver refused to disconnect. The open transaction was rolled back and the connection was ended.</translation>
    </message>
    <message>
        <source>Spojení s datovým zdrojem se nepodařilo ukončit.</source>
        <translation>The connection to the data source could not be ended.</translation>
    </message>
    <message>
        <source>Správce ovladačů ODBC nevrátil seznam nainstalovaných ovladačů.</source>
        <translation>The ODBC Driver Manager did not return the list of installed drivers.</translation>
    </message>
    <message>
        <source>nepodařilo se zjistit</source>
        <translation>could not be found out</translation>
    </message>
    <message>
        <source>Neznámý typ testu konfliktu.</source>
        <translation>Unknown conflict test type.</translation>
    </message>
    <message>
        <source> (neúspěšně)</source>
        <translation> (failed)</translation>
    </message>
    <message>
        <source>Ovladač „%1“ není správně nainstalován: správce ovladačů nemůže načíst jeho knihovnu.</source>
        <translation>The driver “%1” is not installed properly: the driver manager cannot load its library.</translation>
    </message>
    <message>
        <source>Verdikt: v pořádku (pass) – změnil se jen řádek pod kurzorem.</source>
        <translation>Verdict: pass – only the row under the cursor changed.</translation>
    </message>
    <message>
        <source>Verdikt: nepodporováno (unsupported) – ovladač neohlašuje poziční změnu (SQL_CA1_POSITIONED_UPDATE).</source>
        <translation>Verdict: unsupported – the driver does not claim positioned updates (SQL_CA1_POSITIONED_UPDATE).</translation>
    </message>
    <message>
        <source>Verdikt: nepodporováno (unsupported) – ovladač ohlašuje poziční změnu (SQL_CA1_POSITIONED_UPDATE), ale výběr testu nemá FOR UPDATE.</source>
        <translation>Verdict: unsupported – the driver claims positioned updates (SQL_CA1_POSITIONED_UPDATE), but the test&apos;s SELECT has no FOR UPDATE.</translation>
    </message>
    <message>
        <source>Verdikt: chyba ovladače (fault) – změnily se i řádky, na kterých kurzor nestál: %1 %2.</source>
        <translation>Verdict: fault – rows the cursor did not stand on changed too: %1 %2.</translation>
    </message>
    <message>
        <source>Verdikt: chyba ovladače (fault) – změny selhaly, a přesto se změnily řádky: %1 %2.</source>
        <translation>Verdict: fault – the updates failed, yet rows changed: %1 %2.</translation>
    </message>
    <message>
        <source>Verdikt: chyba ovladače (fault) – ovladač hlásil úspěch, ale řádek pod kurzorem se nezměnil.</source>
        <translation>Verdict: fault – the driver reported success, but the row under the cursor did not change.</translation>
    </message>
    <message>
        <source>Verdikt: chyba ovladače (fault) – úspěšných změn bylo %3, trigger viděl přepsaných řádků %4.</source>
        <translation>Verdict: fault – %3 updates succeeded, the trigger saw %4 rows rewritten.</translation>
    </message>
    <message>
        <source> (nepodporováno)</source>
        <translation> (unsupported)</translation>
    </message>
    <message>
        <source>ovladač odmítl připojení</source>
        <translation>the driver refused the connection</translation>
    </message>
    <message>
        <source>server neodpověděl včas</source>
        <translation>the server did not answer in time</translation>
    </message>
    <message>
        <source>uživatel přestal čekat na ovladač</source>
        <translation>the user stopped waiting for the driver</translation>
    </message>
    <message>
        <source>uživatel zrušil doplnění přihlašovacího řetězce</source>
        <translation>the user cancelled completing the connection string</translation>
    </message>
    <message>
        <source>správce ovladačů nepřidělil spojení</source>
        <translation>the driver manager allocated no connection</translation>
    </message>
    <message>
        <source>Jméno serveru se nepodařilo přeložit na adresu. Zkontrolujte prosím jméno serveru:</source>
        <translation>The server&apos;s name could not be resolved to an address. Please check the server&apos;s name:</translation>
    </message>
    <message>
        <source>K adrese serveru nevede žádná cesta v síti. Zkontrolujte prosím adresu serveru a připojení k síti:</source>
        <translation>No network route leads to the server&apos;s address. Please check the server&apos;s address and the network connection:</translation>
    </message>
    <message>
        <source>Databáze tohoto jména na serveru není, nebo k ní uživatel nemá přístup. Zkontrolujte prosím jméno databáze:</source>
        <translation>The server has no database of this name, or the user may not use it. Please check the database&apos;s name:</translation>
    </message>
    <message>
        <source>Počet řádků v každé testovací tabulce</source>
        <translation>The number of rows in each test table</translation>
    </message>
    <message>
        <source>Zjištění počtu řádků v testovacích tabulkách</source>
        <translation>Counting the rows of the test tables</translation>
    </message>
    <message>
        <source>&amp;Uložit protokol…</source>
        <translation>&amp;Save the log…</translation>
    </message>
    <message>
        <source>Kopírovat &amp;celý protokol</source>
        <translation>Copy the &amp;whole log</translation>
    </message>
    <message>
        <source>Uložit protokol</source>
        <translation>Save the log</translation>
    </message>
    <message>
        <source>Protokol se nepodařilo uložit do %1: %2</source>
        <translation>The log could not be saved to %1: %2</translation>
    </message>
    <message>
        <source>Textové soubory (*.txt)</source>
        <translation>Text files (*.txt)</translation>
    </message>
    <message>
        <source>&amp;Uložit</source>
        <translation>&amp;Save</translation>
    </message>
    <message>
        <source>Řádků v tabulkách: %1</source>
        <translation>Rows in the tables: %1</translation>
    </message>
    <message>
        <source>pokaždé %1</source>
        <translation>all %1</translation>
    </message>
    <message>
        <source>Operace nevolala žádnou funkci ODBC.</source>
        <translation>The operation called no ODBC function.</translation>
    </message>
    <message>
        <source> (nativní kód %1)</source>
        <translation> (native error %1)</translation>
    </message>
    <message>
        <source>… a %1 dalších volání, která se už nezaznamenala</source>
        <translation>… and %1 further calls, no longer recorded</translation>
    </message>
    <message>
        <source>Volání ODBC: %1</source>
        <translation>ODBC calls: %1</translation>
    </message>
    <message>
        <source>&amp;Volání ODBC…</source>
        <translation>&amp;ODBC calls…</translation>
    </message>
    <message>
        <source>vyhovuje</source>
        <translation>pass</translation>
    </message>
    <message>
        <source>porušuje pravidlo</source>
        <translation>fault</translation>
    </message>
    <message>
        <source>nepodporuje</source>
        <translation>unsupported</translation>
    </message>
    <message>
        <source>nelze ověřit</source>
        <translation>error</translation>
    </message>
    <message>
        <source>poznámka: %1</source>
        <translation>note: %1</translation>
    </message>
    <message>
        <source>(bez odpovědi)</source>
        <translation>(no answer)</translation>
    </message>
    <message>
        <source>Výsledky kalvar-report (*.json);;Zpráva v Markdownu (*.md)</source>
        <translation>kalvar-report results (*.json);;Markdown report (*.md)</translation>
    </message>
    <message>
        <source>Výsledky kalvar-report (*.json)</source>
        <translation>kalvar-report results (*.json)</translation>
    </message>
    <message>
        <source>Zde spustíte kontroly ovladače podle pravidel ODBC 3.x na datovém zdroji zvoleném na první stránce. Běží v samostatném procesu (kalvar-report), takže pád nebo zamrznutí ovladače okno neohrozí.</source>
        <translation>Here you run the checks of the driver against the rules of ODBC 3.x on the data source chosen on the first page. They run in a process of their own (kalvar-report), so a driver that crashes or hangs cannot harm the window.</translation>
    </message>
    <message>
        <source>&amp;Spustit kontroly (F5)</source>
        <translation>&amp;Run checks (F5)</translation>
    </message>
    <message>
        <source>Za&amp;stavit (Esc)</source>
        <translation>&amp;Stop (Esc)</translation>
    </message>
    <message>
        <source>&amp;Otevřít…</source>
        <translation>&amp;Open…</translation>
    </message>
    <message>
        <source>&amp;Uložit…</source>
        <translation>Sa&amp;ve…</translation>
    </message>
    <message>
        <source>Srovnat s &amp;uloženými…</source>
        <translation>Compare &amp;with saved…</translation>
    </message>
    <message>
        <source>I operace &amp;programu (vytvoří a smaže testovací tabulky)</source>
        <translation>Also the &amp;program&apos;s operations (creates and drops the test tables)</translation>
    </message>
    <message>
        <source>Všechny výsledky</source>
        <translation>All results</translation>
    </message>
    <message>
        <source>&amp;Zobrazit:</source>
        <translation>S&amp;how:</translation>
    </message>
    <message>
        <source>Skupina</source>
        <translation>Group</translation>
    </message>
    <message>
        <source>Kontrola</source>
        <translation>Check</translation>
    </message>
    <message>
        <source>Výsledek</source>
        <translation>Verdict</translation>
    </message>
    <message>
        <source>Doklad</source>
        <translation>Evidence</translation>
    </message>
    <message>
        <source>Program %1 nelze spustit: %2</source>
        <translation>The program %1 cannot be started: %2</translation>
    </message>
    <message>
        <source>Dočasnou složku pro výsledky nelze vytvořit.</source>
        <translation>No temporary folder for the results can be made.</translation>
    </message>
    <message>
        <source>Spouští se kontroly…</source>
        <translation>Starting the checks…</translation>
    </message>
    <message>
        <source>Kontrola %1 z %2: %3</source>
        <translation>Check %1 of %2: %3</translation>
    </message>
    <message>
        <source>Kontroly se zastavují…</source>
        <translation>Stopping the checks…</translation>
    </message>
    <message>
        <source>kalvar-report skončil pádem.</source>
        <translation>kalvar-report crashed.</translation>
    </message>
    <message>
        <source>kalvar-report nezapsal výsledky (stav %1).</source>
        <translation>kalvar-report wrote no results (status %1).</translation>
    </message>
    <message>
        <source>Zastaveno: </source>
        <translation>Stopped: </translation>
    </message>
    <message>
        <source>Hotovo: </source>
        <translation>Done: </translation>
    </message>
    <message>
        <source>%1 kontrol, vyhovuje %2, porušuje pravidlo %3, nepodporuje %4, nelze ověřit %5</source>
        <translation>%1 checks, pass %2, fault %3, unsupported %4, error %5</translation>
    </message>
    <message>
        <source>; regrese: %1</source>
        <translation>; regressions: %1</translation>
    </message>
    <message>
        <source>Soubor nejsou výsledky kalvar-report.</source>
        <translation>The file holds no kalvar-report results.</translation>
    </message>
    <message>
        <source>Výsledky neobsahují žádný datový zdroj.</source>
        <translation>The results hold no data source.</translation>
    </message>
    <message>
        <source>Připojení se nezdařilo: %1</source>
        <translation>The connect failed: %1</translation>
    </message>
    <message>
        <source> (správce ovladačů)</source>
        <translation> (driver manager)</translation>
    </message>
    <message>
        <source> — regrese, dříve %1</source>
        <translation> — regression, was %1</translation>
    </message>
    <message>
        <source>, %1 s</source>
        <translation>, %1 s</translation>
    </message>
    <message>
        <source>Regrese: ve srovnávacích výsledcích %1</source>
        <translation>Regression: %1 in the results compared with</translation>
    </message>
    <message>
        <source>Pravidlo:</source>
        <translation>Rule:</translation>
    </message>
    <message>
        <source>Doklad:</source>
        <translation>Evidence:</translation>
    </message>
    <message>
        <source>Volání:</source>
        <translation>Calls:</translation>
    </message>
    <message>
        <source>Uložit výsledky kontrol</source>
        <translation>Save the check results</translation>
    </message>
    <message>
        <source>Zprávu v Markdownu lze uložit jen po běhu kontrol, ne z otevřeného souboru.</source>
        <translation>The Markdown report can be saved only after a run of the checks, not from an opened file.</translation>
    </message>
    <message>
        <source>Výsledky nelze uložit do %1: %2</source>
        <translation>The results cannot be saved to %1: %2</translation>
    </message>
    <message>
        <source>Výsledky uloženy do %1</source>
        <translation>Results saved to %1</translation>
    </message>
    <message>
        <source>Otevřít výsledky kontrol</source>
        <translation>Open check results</translation>
    </message>
    <message>
        <source>Soubor %1 nelze otevřít: %2</source>
        <translation>The file %1 cannot be opened: %2</translation>
    </message>
    <message>
        <source>Otevřeno: %1</source>
        <translation>Opened: %1</translation>
    </message>
    <message>
        <source>Srovnávat s výsledky</source>
        <translation>Compare with results</translation>
    </message>
    <message>
        <source>Další běhy se srovnají s %1</source>
        <translation>The next runs are compared with %1</translation>
    </message>
    <message>
        <source>Zrušit &amp;srovnání</source>
        <translation>Stop &amp;comparing</translation>
    </message>
    <message>
        <source>Konformita ovladače</source>
        <translation>Driver conformance</translation>
    </message>
    <message>
        <source>%1: Řádek změněn</source>
        <translation>%1: Row changed</translation>
    </message>
    <message>
        <source>%1: Ovladač změnil %2 místo jednoho</source>
        <translation>%1: The driver changed %2 instead of one</translation>
    </message>
    <message>
        <source>%1: Ovladač neuvedl, kolik řádků změnil</source>
        <translation>%1: The driver did not say how many rows it changed</translation>
    </message>
    <message>
        <source>%1: Měním řádek ...</source>
        <translation>%1: Changing the row ...</translation>
    </message>
    <message>
        <source>%1: Vybrání řádku tabulky %2 kde %3=1</source>
        <translation>%1: Selecting the row of table %2 where %3=1</translation>
    </message>
    <message>
        <source>%1: Vybrání všech řádků tabulky %2</source>
        <translation>%1: Selecting all rows of table %2</translation>
    </message>
    <message>
        <source>%1: Přemístění kurzoru na řádek s %2=1</source>
        <translation>%1: Moving the cursor to the row with %2=1</translation>
    </message>
    <message>
        <source>%1: Při změně řádku došlo k chybě - %2</source>
        <translation>%1: An error occurred while changing the row - %2</translation>
    </message>
    <message>
        <source>Vrácení hodnoty &apos;filler&apos; do tabulky %1</source>
        <translation>Putting the value &apos;filler&apos; back into table %1</translation>
    </message>
    <message>
        <source>Výsledek: test se zastavil v kroku „%1“: [%2] %3 (native %4)</source>
        <translation>Outcome: the test stopped at the step “%1”: [%2] %3 (native %4)</translation>
    </message>
    <message>
        <source>Výsledek: test se zastavil v kroku „%1“: %2, ovladač neuvedl důvod</source>
        <translation>Outcome: the test stopped at the step “%1”: %2, the driver gave no reason</translation>
    </message>
    <message>
        <source>Výsledek: test proběhl celý, ale ovladač místo jednoho řádku změnil %1.</source>
        <translation>Outcome: the test ran whole, but instead of one row the driver changed %1.</translation>
    </message>
    <message>
        <source>%1 (změna %2)</source>
        <translation>%1 (update %2)</translation>
    </message>
    <message>
        <source> a </source>
        <translation> and </translation>
    </message>
</context>
</TS>
