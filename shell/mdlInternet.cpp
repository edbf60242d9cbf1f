/*
 * Builds the addresses of the site's pages and opens them in the desktop browser, or runs the
 * update check against the revisions page. ApriPaginaWeb is the entry point: it reads the server
 * from the settings, takes the site's version text, scrambles it into the query with the date sum,
 * then branches on the page number. The check downloads synchronously, reads the first recordset
 * row, and asks the user only when a higher version is offered. VersioneImpostata and
 * TempoMassimoAggiornamenti return process-wide statics by reference, so callers can change them
 * before any call.
 */
#include "shell/mdlInternet.h"

#include "Versione.h"
#include "data/Opzioni.h"
#include "platform/Clessidra.h"
#include "platform/Servizi.h"
#include "platform/Vb.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <QXmlStreamReader>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString MessaggioBrowser = u"Applicazione non trovata o non istallata correttamente!\nBrowser web"_s;
const QString MessaggioVerifica =
    u"Impossibile verificare gli aggiornamenti!\nRete o internet non connessa \noppure sito non disponibile."_s;
const QString NamespaceRighe = u"#RowsetSchema"_s;
// A reply is a few hundred bytes; anything far larger is not the site's answer.
constexpr qint64 RispostaMassima = 1 << 20;

// A character outside cp1252, or one that encodes to more than one byte, counts as '?' (63), so
// the scramble and the date sum always add one byte value per character.
int CodiceCp1252(QChar c)
{
    bool ok = true;
    const QByteArray b = Vb::InCp1252(QString(c), &ok);
    return ok && b.size() == 1 ? static_cast<unsigned char>(b.at(0)) : '?';
}

// Only a web address of the site is opened or asked.
bool IndirizzoWeb(const QString& indirizzo)
{
    // StrictMode rejects malformed text; the empty address that IndirizzoPagina gives for an
    // unknown page fails here too, since it has no scheme or host.
    const QUrl url(indirizzo, QUrl::StrictMode);
    const QString schema = url.scheme().toLower();
    return url.isValid() && (schema == u"http"_s || schema == u"https"_s) && !url.host().isEmpty();
}

void ApriNelBrowser(const QString& indirizzo)
{
    if (!IndirizzoWeb(indirizzo) || !Servizi::desktop().apriUrl(indirizzo))
        Servizi::messaggi().errore(MessaggioBrowser);
}

// The reply's body, or nothing on any failure (refused, timed out, HTTP error, too large).
std::optional<QByteArray> Scarica(const QString& indirizzo)
{
    QNetworkAccessManager rete;
    QNetworkRequest richiesta{QUrl(indirizzo)};
    richiesta.setTransferTimeout(TempoMassimoAggiornamenti());
    std::unique_ptr<QNetworkReply> risposta(rete.get(richiesta));
    QEventLoop attesa;
    QObject::connect(risposta.get(), &QNetworkReply::finished, &attesa, &QEventLoop::quit);
    // Aborting once more than 1 << 20 bytes (1,048,576) have arrived ends the reply with an error,
    // so the status check below returns nothing.
    QObject::connect(risposta.get(), &QNetworkReply::downloadProgress, risposta.get(), [&](qint64 ricevuti, qint64) {
        if (ricevuti > RispostaMassima)
            risposta->abort();
    });
    // A reply that has already finished would never emit finished again, so the loop runs only
    // while the reply is pending, with user input held back.
    if (!risposta->isFinished())
        attesa.exec(QEventLoop::ExcludeUserInputEvents);
    // A reply with no HTTP status gives 0, which falls outside 200 to 299 and is rejected.
    const int stato = risposta->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (risposta->error() != QNetworkReply::NoError || stato < 200 || stato > 299)
        return std::nullopt;
    return risposta->readAll();
}

void ControllaAggiornamenti(const QString& server, const QString& query, const QString& versioneSito,
                            const QString& applicazione, const std::function<void()>& termina)
{
    const Clessidra clessidra;
    const QString indirizzo = IndirizzoPagina(11, server, query);
    const auto corpo = IndirizzoWeb(indirizzo) ? Scarica(indirizzo) : std::nullopt;
    const auto riga = corpo ? PrimaRigaRecordset(*corpo) : std::nullopt;
    // PrimaRigaRecordset appends one value per field, so a non-empty field list also makes
    // valori.first() below valid.
    if (!riga || riga->campi.isEmpty()) {
        Servizi::messaggi().avviso(MessaggioVerifica);
        return;
    }
    // The site reports a failure as a row whose first field is Type with value ##Error##; its
    // Description, code and Source fill the error box.
    if (riga->campi.first() == u"Type"_s && riga->valori.first() == u"##Error##"_s) {
        Servizi::messaggi().errore(riga->valore(u"Description"_s) + u"\r\nCodice: "_s + riga->valore(u"code"_s),
                                   riga->valore(u"Source"_s));
        return;
    }
    const QString offerta = riga->valori.value(0);
    const QString file = riga->valori.value(1);
    // The offer and the site version are compared through Vb::Val, not as text; an equal or lower
    // offer ends the check with no message.
    if (Vb::Val(offerta) <= Vb::Val(versioneSito))
        return;
    const bool si = Servizi::messaggi().domandaSiNo(
        u"E' disponibile un aggiornamento dell'applicazione corrente.\nVersione: "_s + offerta
        + u"\nFile da scaricare: "_s + file + u"\nSi desidera scaricarlo ora?\nL'applicazione verrà terminata."_s);
    if (!si)
        return;
    // Page 0 opens the site's index in the browser; termina runs only after that, and only when
    // the caller gave one.
    ApriPaginaWeb(0, {}, applicazione);
    if (termina)
        termina();
}

} // namespace

QString& VersioneImpostata()
{
    static QString v;
    return v;
}

QString VersioneInUso() { return VersioneImpostata().isEmpty() ? VersioneProgramma() : VersioneImpostata(); }

short ChiaveData()
{
    // The text has ten characters, eight digits (codes 48 to 57) and two slashes (47), so the sum
    // lies between 478 and 550 and fits a short.
    const QString data = Servizi::orologio().oggi().toString(u"dd/MM/yyyy"_s);
    int somma = 0;
    for (const QChar c : data)
        somma += CodiceCp1252(c);
    return static_cast<short>(somma);
}

// Negative numbers print as their 16-bit two's complement, so -1 becomes 65535, which is FFFF; 300
// is 12C and is returned as C21.
QString HexInvertito(short numero) { return InvertiTesto(QString::number(static_cast<quint16>(numero), 16).toUpper()); }

QString InvertiTesto(const QString& testo)
{
    QString r;
    r.reserve(testo.size());
    for (qsizetype i = testo.size() - 1; i >= 0; --i)
        r.append(testo.at(i));
    return r;
}

QString CodificaParametri(const QString& testo)
{
    const int chiave = ChiaveData();
    QString r;
    for (const QChar c : testo)
        r += HexInvertito(static_cast<short>(chiave + CodiceCp1252(c)));
    return r;
}

QString QueryPagina(const QString& versioneSito)
{
    return u"?STR="_s + CodificaParametri(u"&IDAPP=41&VER="_s + versioneSito);
}

QString IndirizzoPagina(short pagina, const QString& server, const QString& query)
{
    QString percorso;
    switch (pagina) {
    case 0: percorso = u"/Index.asp"_s; break;
    case 1: percorso = u"/Circolari.asp"_s; break;
    case 2: percorso = u"/Normativa.asp"_s; break;
    case 3: percorso = u"/ModelliDP.asp"_s; break;
    case 4: percorso = u"/InstSetup.asp"_s; break;
    case 11: percorso = u"/Revisioni.asp"_s; break;
    default: return {};
    }
    // The server text is put in front as it stands, so it must carry its own scheme for
    // IndirizzoWeb to accept the address.
    return server + percorso + query;
}

int& TempoMassimoAggiornamenti()
{
    static int ms = 20000;
    return ms;
}

QString RigaRecordset::valore(const QString& campo) const
{
    const qsizetype i = campi.indexOf(campo);
    return i < 0 ? QString() : valori.value(i);
}

std::optional<RigaRecordset> PrimaRigaRecordset(const QByteArray& xml)
{
    QXmlStreamReader lettore(xml);
    RigaRecordset riga;
    // On malformed XML the reader stops with an error and atEnd turns true, so the loop ends and
    // nothing is returned.
    while (!lettore.atEnd()) {
        if (lettore.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto nome = lettore.name();
        // Field names are collected in document order up to the first row; AttributeType elements
        // after that row are never read.
        if (nome == u"AttributeType"_s) {
            riga.campi.append(lettore.attributes().value(u"name"_s).toString());
        } else if (nome == u"row"_s && lettore.namespaceUri() == NamespaceRighe) {
            const QXmlStreamAttributes attributi = lettore.attributes();
            for (const QString& campo : std::as_const(riga.campi))
                riga.valori.append(attributi.value(campo).toString());
            return riga;
        }
    }
    return std::nullopt;
}

void ApriPaginaWeb(short pagina, const QString& indirizzo, const QString& applicazione,
                   const std::function<void()>& termina)
{
    const QString server =
        Servizi::impostazioni().leggi(applicazione, u"Settings"_s, u"ServerIPAdress"_s, IndirizzoServerPredefinito());
    const QString versioneSito = TestiDellaVersione(VersioneInUso()).sito;
    const QString query = QueryPagina(versioneSito);
    // The query is built for every page, though page 100 does not use it; any number outside 0 to
    // 4, 11 and 100 does nothing.
    if (pagina >= 0 && pagina <= 4)
        ApriNelBrowser(IndirizzoPagina(pagina, server, query));
    else if (pagina == 100)
        ApriNelBrowser(indirizzo);
    else if (pagina == 11)
        ControllaAggiornamenti(server, query, versioneSito, applicazione, termina);
}
