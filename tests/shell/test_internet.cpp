/*
 * Tests of the shell's internet functions: the scrambled query sent to the site, the version
 * texts, the page addresses, the reading of a recordset, and the update check that ApriPaginaWeb
 * runs against a local ServerProva. ServerProva records each request line and answers with a
 * prepared HTTP reply. ControlloAggiornamenti and InternetFinestra point the TIRVO ServerIPAdress
 * setting at that server and fix the fake clock and the set version, so every expected query
 * equals Query2009. Tests then read the fake message box and the fake desktop to see what was
 * shown or opened. quandoAppare drives the about box and its nested system dialog from timers that
 * fire inside their modal loops.
 */
#include "data/Database.h"
#include "data/KovFrmElaborazione.h"
#include "data/Registro.h"
#include "shell/Programma.h"
#include "shell/frmAbout.h"
#include "shell/frmMain.h"
#include "shell/mdlInternet.h"
#include "support/AmbienteProgramma.h"
#include "support/Trova.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkProxy>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// A one-page web server on 127.0.0.1: it records each request line and answers with `risposta` (nothing at
// all when it is empty, as a server that never answers).
class ServerProva : public QObject {
public:
    // Port 0 lets the system pick a free port, which indirizzo() reads back; each accepted socket
    // is parented to this object, so it is deleted along with the server.
    ServerProva()
    {
        // A failed listen is only recorded and the object is still built; serverPort() then gives
        // 0.
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            // The loop drains every queued connection, because several can be pending when the
            // signal is handled.
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                s->setParent(this);
                connect(s, &QTcpSocket::readyRead, this, [this, s] {
                    // Bytes accumulate until the blank line that ends the headers, so a request
                    // split over several reads is handled once, when it is complete.
                    buffer_ += s->readAll();
                    if (!buffer_.contains("\r\n\r\n"))
                        return;
                    // Only the request line is kept, e.g. "GET /Revisioni.asp?STR=... HTTP/1.1",
                    // which is what the tests compare.
                    richieste.append(QString::fromLatin1(buffer_.left(buffer_.indexOf("\r\n"))));
                    buffer_.clear();
                    // With an empty reply the socket stays open and nothing is sent, so the client
                    // waits until its own timeout; the "silent server" case relies on this.
                    if (!risposta.isEmpty()) {
                        s->write(risposta);
                        // Qt writes out pending data before closing, which matches the
                        // "Connection: close" header and ends the client's read.
                        s->disconnectFromHost();
                    }
                });
            }
        });
    }
    QString indirizzo() const { return u"http://127.0.0.1:%1"_s.arg(server_.serverPort()); }

    // The reason phrase is arbitrary. Content-Length is taken from the body, so a body "2.01"
    // gives "Content-Length: 4".
    void http(int stato, const QByteArray& corpo)
    {
        risposta = "HTTP/1.1 " + QByteArray::number(stato) + " X\r\nContent-Type: text/xml\r\nContent-Length: "
                   + QByteArray::number(corpo.size()) + "\r\nConnection: close\r\n\r\n" + corpo;
    }

    // Public so that tests can clear it directly to make the server silent.
    QByteArray risposta;
    QStringList richieste;

private:
    QTcpServer server_;
    // Holds the partial request between readyRead signals until the header terminator arrives.
    QByteArray buffer_;
};

// A recordset persisted as XML, with its fields and the attributes of its rows.
QByteArray recordset(const QStringList& campi, const QList<QByteArray>& righe)
{
    QByteArray x = "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882' "
                   "xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00C04FC29D4E' "
                   "xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'>\n"
                   "<s:Schema id='RowsetSchema'><s:ElementType name='row' content='eltOnly'>\n";
    // rs:number counts from 1 in the order of `campi`.
    int n = 1;
    for (const QString& c : campi)
        x += "<s:AttributeType name='" + c.toUtf8() + "' rs:number='" + QByteArray::number(n++)
             + "' rs:nullable='true'><s:datatype dt:type='string' dt:maxLength='255'/></s:AttributeType>\n";
    x += "<s:extends type='rs:rowbase'/></s:ElementType></s:Schema>\n<rs:data>\n";
    // Row attributes are pasted verbatim, so a test can reorder them or leave a field out to make
    // it null.
    for (const QByteArray& r : righe)
        x += "<z:row " + r + "/>\n";
    return x + "</rs:data>\n</xml>\n";
}

// A one-row offer of the kind the update page returns. `versione` goes in raw, so "" or "abc"
// yield an offer that is no version.
QByteArray offerta(const QByteArray& versione)
{
    return recordset({u"Versione"_s, u"NomeFile"_s, u"Note"_s},
                     {"Versione='" + versione + "' NomeFile='Varnel-2.1.zip' Note='x'"});
}

const QString MessaggioVerifica =
    u"Impossibile verificare gli aggiornamenti!\nRete o internet non connessa \noppure sito non disponibile."_s;
const QString MessaggioBrowser = u"Applicazione non trovata o non istallata correttamente!\nBrowser web"_s;
// "&IDAPP=41&VER=2.0003" scrambled on 1 February 2009.
const QString Query2009 = u"?STR=212532032D22C32C32922022D12212242132E32922E12A12C12C12C12F12"_s;

// Records each address it is asked to open and reports failure, so tests see both the attempt and
// the browser error that follows.
class DesktopGuasto final : public Servizi::Desktop {
public:
    bool apriUrl(const QString& indirizzo) override
    {
        url.append(indirizzo);
        return false;
    }
    bool apriDocumento(const QString&) override { return false; }
    QString nomeUtente() const override { return {}; }
    void beep() override {}
    QStringList url;
};

// ApriPaginaWeb is called with "TIRVO", so this section holds the server address it reads.
void scriviTirvo(const QString& chiave, const QString& valore)
{
    Servizi::impostazioni().scrivi(u"TIRVO"_s, u"Settings"_s, chiave, valore);
}

// Runs `passo` on the first visible top-level widget of class T once the modal loop that is about to start
// shows it; a window the step leaves open is closed.
template <typename T>
void quandoAppare(std::function<void(T&)> passo, bool* visto)
{
    // A timer posted before the modal exec starts fires inside that dialog's event loop. When no
    // visible T is found yet, the lambda re-arms itself with a copy of `passo`.
    QTimer::singleShot(10, qApp, [passo = std::move(passo), visto] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<T*>(w); d && d->isVisible()) {
                *visto = true;
                passo(*d);
                // reject() ends a modal loop the step left running, so the call that opened the
                // dialog returns.
                if (d->isVisible())
                    d->reject();
                return;
            }
        quandoAppare<T>(passo, visto);
    });
}

} // namespace

// --- The scramble and the version texts ----------------------------------------------------------------------

TEST(Internet, TheQueryIsScrambledWithTheDateSum)
{
    // The fixtures below use 10:00 of the same day and expect the same Query2009, so the time of
    // day does not enter the key.
    Fake::orologio().ora = QDateTime(QDate(2009, 2, 1), QTime(23, 59));
    EXPECT_EQ(ChiaveData(), 492);
    // Each character becomes its code plus the key in reversed hex: 'a' is 97, 97 + 492 = 589 =
    // 0x24D, reversed "D42".
    EXPECT_EQ(CodificaParametri(u"abc"_s), u"D42E42F42"_s);
    EXPECT_EQ(CodificaParametri(u"&IDAPP=41&VER=2.0003"_s),
              u"212532032D22C32C32922022D12212242132E32922E12A12C12C12C12F12"_s);
    EXPECT_EQ(QueryPagina(u"2.0003"_s), Query2009);
    // A character outside cp1252 goes as "?"; "é" has its cp1252 code 233.
    EXPECT_EQ(CodificaParametri(u"\u20ac\u0100\u00e9"_s),
              HexInvertito(492 + 128) + HexInvertito(492 + 63) + HexInvertito(492 + 233));
    EXPECT_EQ(HexInvertito(0x2AF), u"FA2"_s);
    // -1 comes out as four F digits, so a negative value is written as 16 bits.
    EXPECT_EQ(HexInvertito(-1), u"FFFF"_s);
    EXPECT_EQ(InvertiTesto(u"abc"_s), u"cba"_s);
}

// The caption pads each part after the first to two digits; the site text joins them after one
// dot. "2.4.1" gives "2.04.01" and "2.0401", and missing parts count as 00.
TEST(Internet, VersionTextsForCaptionsAndSite)
{
    const struct {
        const char16_t* versione;
        const char16_t* didascalia;
        const char16_t* sito;
    } casi[] = {
        {u"2.0.3", u"2.00.03", u"2.0003"},
        {u"2.4.1", u"2.04.01", u"2.0401"},
        {u"3.12.15", u"3.12.15", u"3.1215"},
        {u"2", u"2.00.00", u"2.0000"},
    };
    for (const auto& c : casi) {
        const TestiVersione t = TestiDellaVersione(QString::fromUtf16(c.versione));
        EXPECT_EQ(t.didascalia, QString::fromUtf16(c.didascalia));
        EXPECT_EQ(t.sito, QString::fromUtf16(c.sito));
    }
}

TEST(Internet, PageAddresses)
{
    // Page 0 is Index.asp, 4 is InstSetup.asp and 11 is Revisioni.asp; page 5 has no address, and
    // the query is appended as given.
    EXPECT_EQ(IndirizzoPagina(0, u"http://s"_s, u"?q"_s), u"http://s/Index.asp?q"_s);
    EXPECT_EQ(IndirizzoPagina(4, u"http://s"_s, u""_s), u"http://s/InstSetup.asp"_s);
    EXPECT_EQ(IndirizzoPagina(11, u"http://s/"_s, u""_s), u"http://s//Revisioni.asp"_s);   // as it is set
    EXPECT_EQ(IndirizzoPagina(5, u"http://s"_s, u"?q"_s), u""_s);
}

TEST(Internet, TheFirstRowOfARecordset)
{
    // Only the first row is read; attributes are matched by field name whatever their order, and
    // the missing B gives an empty value.
    const auto r = PrimaRigaRecordset(recordset({u"A"_s, u"B"_s, u"C"_s}, {"C='3' A='1'", "A='9' B='9' C='9'"}));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->campi, (QStringList{u"A"_s, u"B"_s, u"C"_s}));
    EXPECT_EQ(r->valori, (QStringList{u"1"_s, u""_s, u"3"_s}));   // B is Null
    // A recordset with no row and truncated XML both give no result.
    EXPECT_FALSE(PrimaRigaRecordset(recordset({u"A"_s}, {})));
    EXPECT_FALSE(PrimaRigaRecordset("<xml><z:row"));
}

// --- The update check against a local server ------------------------------------------------------------------

class ControlloAggiornamenti : public AmbienteTest {
protected:
    void SetUp() override
    {
        AmbienteTest::SetUp();
        // Without this, a proxy taken from the environment could intercept requests meant for
        // 127.0.0.1.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        Fake::orologio().ora = QDateTime(QDate(2009, 2, 1), QTime(10, 0));
        // This version has site text "2.0003", the one QueryPagina turns into Query2009 in the
        // first test.
        VersioneImpostata() = u"2.0.3"_s;
        // A five-second limit for the tests; TearDown puts back 20000.
        TempoMassimoAggiornamenti() = 5000;
        scriviTirvo(u"ServerIPAdress"_s, server.indirizzo());
    }
    void TearDown() override
    {
        VersioneImpostata().clear();
        TempoMassimoAggiornamenti() = 20000;
        AmbienteTest::TearDown();
    }
    // Runs page 11, the update check, for TIRVO to completion; the callback counts requests to end
    // the program, which come only from an accepted offer.
    int controlla()
    {
        int terminato = 0;
        ApriPaginaWeb(11, {}, u"TIRVO"_s, [&] { ++terminato; });
        return terminato;
    }
    ServerProva server;
};

TEST_F(ControlloAggiornamenti, AsksTheRevisionsPageWithTheScrambledQuery)
{
    server.http(200, offerta("2.0003"));
    EXPECT_EQ(controlla(), 0);
    // Exactly one request, for the revisions page with the scrambled query.
    EXPECT_EQ(server.richieste, QStringList{u"GET /Revisioni.asp"_s + Query2009 + u" HTTP/1.1"_s});
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().ultimo().toStdString();
    EXPECT_TRUE(Fake::desktop().url.isEmpty());
}

TEST_F(ControlloAggiornamenti, AnErrorRowShowsItsDescriptionCodeAndSource)
{
    // A row whose Type is "##Error##" is shown as a critical message: Description and code in the
    // text, Source as the title.
    server.http(200, recordset({u"Type"_s, u"Description"_s, u"code"_s, u"Source"_s},
                               {"Type='##Error##' Description='Applicazione sconosciuta' code='17' "
                                "Source='Revisioni'"}));
    EXPECT_EQ(controlla(), 0);
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    const Servizi::Messaggio& m = Fake::messaggi().mostrati.first();
    EXPECT_EQ(m.testo, u"Applicazione sconosciuta\r\nCodice: 17"_s);
    EXPECT_EQ(m.titolo, u"Revisioni"_s);
    EXPECT_EQ(m.icona, Servizi::Icona::Critico);
}

TEST_F(ControlloAggiornamenti, OnlyAGreaterOfferAsks)
{
    const struct {
        QByteArray offerta;
        bool chiede;
    } casi[] = {
        {"2.0004", true}, {"2.01", true}, {"2.0003", false}, {"2.0", false}, {"", false}, {"abc", false},
    };
    for (const auto& c : casi) {
        Fake::messaggi().mostrati.clear();
        server.http(200, offerta(c.offerta));
        // No is queued before each run; when no question is asked, the else branch clears the
        // unused answer so it cannot answer the next case.
        Fake::messaggi().rispondi(Servizi::Risposta::No);
        EXPECT_EQ(controlla(), 0);
        EXPECT_EQ(Fake::messaggi().mostrati.size(), c.chiede ? 1 : 0) << c.offerta.constData();
        if (c.chiede) {
            const Servizi::Messaggio& m = Fake::messaggi().mostrati.first();
            EXPECT_EQ(m.testo, u"E' disponibile un aggiornamento dell'applicazione corrente.\nVersione: "_s
                                   + QString::fromLatin1(c.offerta)
                                   + u"\nFile da scaricare: Varnel-2.1.zip\nSi desidera scaricarlo ora?\n"
                                     "L'applicazione verrà terminata."_s);
            EXPECT_EQ(m.icona, Servizi::Icona::Domanda);
            EXPECT_EQ(m.pulsanti, Servizi::Pulsanti::SiNo);
        } else {
            Fake::messaggi().risposte.clear();
        }
    }
    EXPECT_TRUE(Fake::desktop().url.isEmpty());
}

TEST_F(ControlloAggiornamenti, YesOpensTheIndexAndEndsTheProgram)
{
    server.http(200, offerta("2.01"));
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    // Yes ends the program once and opens the index page with the same query in the browser.
    EXPECT_EQ(controlla(), 1);
    EXPECT_EQ(Fake::desktop().url, QStringList{server.indirizzo() + u"/Index.asp"_s + Query2009});
}

TEST_F(ControlloAggiornamenti, AnyFailureGivesTheWarning)
{
    // Listening and then closing yields a port that was free a moment ago, so the connection is
    // refused.
    QTcpServer chiuso;
    ASSERT_TRUE(chiuso.listen(QHostAddress::LocalHost, 0));
    const QString portaChiusa = u"http://127.0.0.1:%1"_s.arg(chiuso.serverPort());
    chiuso.close();
    const struct {
        const char* caso;
        int stato;
        QByteArray corpo;
        QString server;
    } casi[] = {
        {"no row", 200, recordset({u"Versione"_s}, {}), {}},
        {"no fields", 200, recordset({}, {"Versione='9'"}), {}},
        {"bad XML", 200, "<xml><rs:data><z:row Versione='9'", {}},
        {"plain text", 200, "2.01", {}},
        {"HTTP 500", 500, offerta("2.01"), {}},
        {"closed port", 200, offerta("2.01"), portaChiusa},
        {"not a web address", 200, offerta("2.01"), u"ftp://127.0.0.1"_s},
        {"silent server", 0, {}, {}},
    };
    for (const auto& c : casi) {
        Fake::messaggi().mostrati.clear();
        // A status of 0 marks the silent server: the reply is emptied, and the limit is cut to 300
        // ms so the case does not wait five seconds.
        if (c.stato)
            server.http(c.stato, c.corpo);
        else
            server.risposta.clear();
        TempoMassimoAggiornamenti() = c.stato ? 5000 : 300;
        // An empty server field means the local ServerProva.
        scriviTirvo(u"ServerIPAdress"_s, c.server.isEmpty() ? server.indirizzo() : c.server);
        EXPECT_EQ(controlla(), 0) << c.caso;
        ASSERT_EQ(Fake::messaggi().mostrati.size(), 1) << c.caso;
        EXPECT_EQ(Fake::messaggi().mostrati.first().testo, MessaggioVerifica) << c.caso;
        EXPECT_EQ(Fake::messaggi().mostrati.first().icona, Servizi::Icona::Avviso) << c.caso;
    }
    EXPECT_TRUE(Fake::desktop().url.isEmpty());
}

TEST_F(ControlloAggiornamenti, PagesNeedABrowserAndAWebAddress)
{
    // Without a callback only the page is opened: page 2 is Normativa.asp; page 100 opens the
    // address passed in; page 7 opens nothing and says nothing, so the count stays at 2.
    ApriPaginaWeb(2, {}, u"TIRVO"_s);
    EXPECT_EQ(Fake::desktop().url, QStringList{server.indirizzo() + u"/Normativa.asp"_s + Query2009});
    ApriPaginaWeb(100, u"https://127.0.0.1/altro"_s, u"TIRVO"_s);
    EXPECT_EQ(Fake::desktop().url.last(), u"https://127.0.0.1/altro"_s);
    ApriPaginaWeb(7, {}, u"TIRVO"_s);
    EXPECT_EQ(Fake::desktop().url.size(), 2);
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());

    // A file address is not opened, and the browser error is shown instead.
    scriviTirvo(u"ServerIPAdress"_s, u"file:///etc"_s);
    ApriPaginaWeb(0, {}, u"TIRVO"_s);
    EXPECT_EQ(Fake::desktop().url.size(), 2);   // nothing opened
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    EXPECT_EQ(Fake::messaggi().mostrati.first().testo, MessaggioBrowser);
    EXPECT_EQ(Fake::messaggi().mostrati.first().icona, Servizi::Icona::Critico);
}

// --- Opening documents ---------------------------------------------------------------------------------------------

TEST(Registro, OnlyAFileNameWithAnExtensionIsHandedToTheDesktop)
{
    // Spaces are allowed; the dot in "dati.old" belongs to a folder, so "rapporto" has no
    // extension and is refused, as is a bare name.
    EXPECT_TRUE(ApriConProgrammaAssociato(u"/tmp/dati 2009/rapporto finale.txt"_s));
    EXPECT_FALSE(ApriConProgrammaAssociato(u"/tmp/dati.old/rapporto"_s));
    EXPECT_FALSE(ApriConProgrammaAssociato(u"rapporto"_s));
    EXPECT_EQ(Fake::desktop().documenti, QStringList{u"/tmp/dati 2009/rapporto finale.txt"_s});
    Servizi::installa(std::make_unique<DesktopGuasto>());
    // With a failing desktop, even a file with an extension gives false.
    EXPECT_FALSE(ApriConProgrammaAssociato(u"/tmp/rapporto.pdf"_s));
    KovFrmElaborazione::Init();   // returns at once
}

// --- From the main window ------------------------------------------------------------------------------------------

class InternetFinestra : public AmbienteProgramma {
protected:
    void SetUp() override
    {
        AmbienteProgramma::SetUp();
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        Fake::orologio().ora = QDateTime(QDate(2009, 2, 1), QTime(10, 0));
        VersioneImpostata() = u"2.0.3"_s;
        scriviTirvo(u"ServerIPAdress"_s, server.indirizzo());
        // The settings of the main window's application are never the site's.
        Servizi::impostazioni().scrivi(u"VARNEL"_s, u"Settings"_s, u"ServerIPAdress"_s, u"http://10.0.0.1"_s);
    }
    void TearDown() override
    {
        // Closes a window still open before it is destroyed, so it leaves nothing pending for the
        // next test.
        if (finestra_ && !finestra_->Uscito())
            finestra_->Esci();
        finestra_.reset();
        (void)ApriConnessioniERO(0);
        // The hook captures locals of a test; resetting it keeps later tests from calling into a
        // finished frame.
        frmMain::ControlloIndici() = nullptr;
        VersioneImpostata().clear();
        AmbienteProgramma::TearDown();
    }
    frmMain& avvia()
    {
        finestra_ = AvviaFinestraPrincipale(AnalizzaRigaComando({u"varnel"_s, u"PAGHE001"_s}));
        return *finestra_;
    }
    ServerProva server;
    std::unique_ptr<frmMain> finestra_;
};

TEST_F(InternetFinestra, AnOfferAcceptedAtStartUpEndsTheProgramBeforeTheVerification)
{
    int verifiche = 0;
    frmMain::ControlloIndici() = [&](frmMain&) { ++verifiche; };
    // With this setting, the start-up runs the update check before the verification hook.
    scriviTirvo(u"AutoAggiornamento"_s, u"1"_s);
    server.http(200, offerta("2.0004"));
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    frmMain& f = avvia();
    EXPECT_TRUE(f.Uscito());
    EXPECT_EQ(verifiche, 0);
    // Only the start-up check reached the server.
    EXPECT_EQ(server.richieste.size(), 1);
    EXPECT_EQ(Fake::desktop().url, QStringList{server.indirizzo() + u"/Index.asp"_s + Query2009});
}

TEST_F(InternetFinestra, ADeclinedOfferGoesOnWithTheVerification)
{
    int verifiche = 0;
    frmMain::ControlloIndici() = [&](frmMain&) { ++verifiche; };
    scriviTirvo(u"AutoAggiornamento"_s, u"1"_s);
    server.http(200, offerta("2.0004"));
    Fake::messaggi().rispondi(Servizi::Risposta::No);
    frmMain& f = avvia();
    EXPECT_FALSE(f.Uscito());
    EXPECT_EQ(verifiche, 1);
    // The caption carries the padded version text.
    EXPECT_EQ(f.windowTitle(), TitoloProgramma() + u" - 2.00.03"_s);
}

TEST_F(InternetFinestra, TheMenuItemsOpenTheIndexOfTheTirvoSite)
{
    frmMain& f = avvia();
    EXPECT_TRUE(server.richieste.isEmpty());   // no check unless asked for
    ASSERT_TRUE(f.voce(u"mnuInfo"_s, 0)->isEnabled());
    f.voce(u"mnuInfo"_s, 0)->trigger();
    EXPECT_EQ(Fake::desktop().url, QStringList{server.indirizzo() + u"/Index.asp"_s + Query2009});
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());

    // The raw pointer is kept before ownership passes to Servizi, so its recorded addresses can
    // still be read.
    auto guasto = std::make_unique<DesktopGuasto>();
    DesktopGuasto* desktop = guasto.get();
    Servizi::installa(std::move(guasto));
    f.voce(u"mnuInfo"_s, 0)->trigger();
    EXPECT_EQ(desktop->url.size(), 1);
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    EXPECT_EQ(Fake::messaggi().mostrati.first().testo, MessaggioBrowser);
    EXPECT_EQ(Fake::messaggi().mostrati.first().icona, Servizi::Icona::Critico);
}

TEST_F(InternetFinestra, TheAboutBoxAndItsSystemSummary)
{
    frmMain& f = avvia();
    bool visto = false, vistoSistema = false;
    // The outer step runs while the about box's modal loop is active; the inner quandoAppare must
    // be armed before sysInfo->click(), which blocks in the nested dialog's loop.
    quandoAppare<frmAbout>(
        [&](frmAbout& box) {
            EXPECT_TRUE(box.isModal());
            EXPECT_EQ(box.parentWidget(), &f);
            EXPECT_EQ(box.windowTitle(), u"Informazioni su "_s + TitoloProgramma());
            EXPECT_EQ(trova<QLabel>(&box, u"lblProductName"_s)->text(), TitoloProgramma());
            EXPECT_EQ(trova<QLabel>(&box, u"lblVersion"_s)->text(), u"Versione 2.00.03"_s);
            EXPECT_TRUE(trova<QLabel>(&box, u"lblDescription"_s)->text().startsWith(u"GESTIONE PRESENZE"_s));
            EXPECT_TRUE(trova<QLabel>(&box, u"Label3"_s)->text().startsWith(u"CALL CENTER"_s));
            EXPECT_TRUE(trova<QLabel>(&box, u"Label1"_s)->text().startsWith(u"ASSISTENZA OPERATIVA"_s));
            EXPECT_TRUE(trova<QLabel>(&box, u"Label2"_s)->text().startsWith(u"ASSISTENZA SOFTWARE"_s));
            // The panels' VB colours &H00C0FFFF, &H00FFC0FF and &H00C0C0FF, blue-green-red: yellow, magenta, red.
            const auto sfondo = [&box](const QString& nome) {
                return trova<QLabel>(&box, nome)->palette().color(QPalette::Window).name(QColor::HexRgb).toUpper();
            };
            EXPECT_EQ(sfondo(u"Label3"_s), u"#FFFFC0"_s);
            EXPECT_EQ(sfondo(u"Label1"_s), u"#FFC0FF"_s);
            EXPECT_EQ(sfondo(u"Label2"_s), u"#FFC0C0"_s);
            EXPECT_FALSE(trova<QLabel>(&box, u"lblDisclaimer"_s)->text().isEmpty());
            EXPECT_TRUE(trova<QPushButton>(&box, u"cmdOK"_s)->isDefault());
            QPushButton* sysInfo = trova<QPushButton>(&box, u"cmdSysInfo"_s);
            EXPECT_EQ(sysInfo->text(), u"&System Info..."_s);
            // Reads the nested system summary: the Qt version, the program's version text and the
            // data folder line, and checks that the fields are read-only.
            quandoAppare<frmInfoSistema>(
                [&](frmInfoSistema& d) {
                    EXPECT_EQ(trova<QLineEdit>(&d, u"Qt"_s)->text(), QString::fromLatin1(qVersion()));
                    EXPECT_TRUE(trova<QLineEdit>(&d, u"Programma"_s)->text().endsWith(u"2.00.03"_s));
                    EXPECT_TRUE(trova<QLineEdit>(&d, u"Cartella dei dati"_s)->text().contains(u"liberi"_s));
                    EXPECT_TRUE(trova<QLineEdit>(&d, u"Qt"_s)->isReadOnly());
                    trova<QPushButton>(&d, u"cmdOK"_s)->click();
                },
                &vistoSistema);
            sysInfo->click();
            EXPECT_TRUE(box.isVisible());   // the box stays open
            trova<QPushButton>(&box, u"cmdOK"_s)->click();
        },
        &visto);
    // Item 10 of the info menu opens the about box modally; this returns once the box is closed.
    f.voce(u"mnuInfo"_s, 10)->trigger();
    // The flags show that both steps ran; a dialog that never appeared would otherwise fail no
    // EXPECT inside them.
    EXPECT_TRUE(visto);
    EXPECT_TRUE(vistoSistema);
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
}
