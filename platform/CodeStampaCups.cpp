/*
 * The print queues as CUPS sees them, and the registry that hands out the current service. Each
 * method asks CUPS afresh through its default server connection, and any failure is read back from
 * cupsLastError and worded by UltimoErrore. codeStampa creates the CUPS service on first use
 * unless one was installed; installa replaces it, and installing null lets the next codeStampa
 * call create the CUPS one again.
 */
#include "platform/CodeStampa.h"

#include <cups/cups.h>

#include <QByteArray>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Servizi {

namespace {

// The print service's last failure in the program's words, by its status (its own text is English).
Esito UltimoErrore()
{
    // The status belongs to the last CUPS call, so this must run right after the failing one.
    const ipp_status_t stato = cupsLastError();
    const auto testo = [stato]() -> QString {
        switch (stato) {
        case IPP_STATUS_ERROR_NOT_FOUND: return u"stampante non trovata dal servizio di stampa"_s;
        case IPP_STATUS_ERROR_FORBIDDEN:
        case IPP_STATUS_ERROR_NOT_AUTHORIZED:
        case IPP_STATUS_ERROR_NOT_AUTHENTICATED: return u"accesso negato dal servizio di stampa"_s;
        case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS: return u"la stampante non accetta lavori di stampa"_s;
        case IPP_STATUS_ERROR_BUSY: return u"la stampante è occupata"_s;
        case IPP_STATUS_ERROR_DOCUMENT_FORMAT_NOT_SUPPORTED: return u"formato non accettato dalla stampante"_s;
        case IPP_STATUS_ERROR_TIMEOUT: return u"il servizio di stampa non risponde"_s;
        case IPP_STATUS_ERROR_INTERNAL:
        case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE: return u"servizio di stampa non disponibile"_s;
        // An unlisted status is shown in four hex digits: status 0x0400 gives "errore 0400 del
        // servizio di stampa".
        default: return u"errore %1 del servizio di stampa"_s.arg(static_cast<int>(stato), 4, 16, QChar(u'0'));
        }
    };
    // The status is also kept as the numeric code of the Esito.
    return Esito::errore(testo(), static_cast<long>(stato));
}

// IPP statuses up to the last successful one are success; any above it is an error.
bool Fallita() { return cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE; }

// "name/instance" as CUPS keeps it: the queue and its instance (null without one).
struct NomeCoda {
    explicit NomeCoda(const QString& coda)
    {
        const qsizetype barra = coda.indexOf(u'/');
        // "Ufficio/fronte" gives nome "Ufficio" and istanza "fronte"; "Ufficio" leaves istanza
        // empty.
        nome = (barra < 0 ? coda : coda.left(barra)).toUtf8();
        if (barra >= 0)
            istanza = coda.mid(barra + 1).toUtf8();
    }
    // An empty instance becomes null, which CUPS takes as no instance.
    const char* istanzaOppureNull() const { return istanza.isEmpty() ? nullptr : istanza.constData(); }
    QByteArray nome;
    QByteArray istanza;
};

QString Opzione(const cups_dest_t* dest, const char* nome)
{
    const char* valore = cupsGetOption(nome, dest->num_options, dest->options);
    // A missing option gives a null QString, which counts as empty.
    return valore ? QString::fromUtf8(valore) : QString();
}

class CodeStampaCups final : public CodeStampa {
public:
    Risultato<ElencoCode> elenco() override
    {
        cups_dest_t* dest = nullptr;
        const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dest);
        // Zero queues is also the answer when no printer is installed, so only a failed status
        // makes it an error.
        if (n == 0 && Fallita())
            return UltimoErrore();
        ElencoCode elenco;
        for (int i = 0; i < n; ++i) {
            QString nome = QString::fromUtf8(dest[i].name);
            if (dest[i].instance)
                nome += u'/' + QString::fromUtf8(dest[i].instance);
            elenco.code.append(nome);
            if (dest[i].is_default)
                elenco.predefinita = nome;
        }
        // The names were copied into QStrings above, so the list can be freed before returning.
        cupsFreeDests(n, dest);
        return elenco;
    }

    Risultato<StatoCoda> stato(const QString& coda) override
    {
        const NomeCoda nome(coda);
        cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nome.nome.constData(), nome.istanzaOppureNull());
        StatoCoda stato;
        if (!dest) {
            // A queue not found, or no failure recorded, means the queue is absent rather than an
            // error: the state returns with esiste false.
            if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND || !Fallita())
                return stato;
            return UltimoErrore();
        }
        stato.esiste = true;
        // Any text other than "true" counts as not taking jobs.
        stato.accettaLavori = Opzione(dest, "printer-is-accepting-jobs").compare(u"true"_s, Qt::CaseInsensitive) == 0;
        if (!stato.accettaLavori) {
            stato.motivo = Opzione(dest, "printer-state-message");
            if (stato.motivo.isEmpty())
                stato.motivo = Opzione(dest, "printer-state-reasons");
            // The reason "none" means no reason is given.
            if (stato.motivo == u"none"_s)
                stato.motivo.clear();
        }
        // One job carries the copies when the printer takes a copy count above one.
        if (cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest)) {
            if (ipp_attribute_t* copie = cupsFindDestSupported(CUPS_HTTP_DEFAULT, dest, info, CUPS_COPIES)) {
                int massimo = 1;
                // A range gives its upper bound, an integer its value; any other tag keeps 1, and
                // the result is never below 1, so a range of 1 to 999 gives 999.
                if (ippGetValueTag(copie) == IPP_TAG_RANGE)
                    ippGetRange(copie, 0, &massimo);
                else if (ippGetValueTag(copie) == IPP_TAG_INTEGER)
                    massimo = ippGetInteger(copie, 0);
                stato.copieMassime = std::max(1, massimo);
            }
            cupsFreeDestInfo(info);
        }
        cupsFreeDests(1, dest);
        return stato;
    }

    Risultato<int> invia(const QString& coda, const QString& filePdf, const LavoroCoda& lavoro) override
    {
        const NomeCoda nome(coda);
        cups_option_t* opzioni = nullptr;
        int n = 0;
        const auto aggiungi = [&](const char* chiave, const QByteArray& valore) {
            n = cupsAddOption(chiave, valore.constData(), n, &opzioni);
        };
        // Every job asks for A4 paper.
        aggiungi("media", "iso_a4_210x297mm");
        // Copy options are sent only above one copy, and then collated.
        if (lavoro.copie > 1) {
            aggiungi(CUPS_COPIES, QByteArray::number(lavoro.copie));
            aggiungi("multiple-document-handling", "separate-documents-collated-copies");
        }
        // 1 is the long edge, 2 the short edge; any other value prints one side.
        aggiungi(CUPS_SIDES, lavoro.fronteRetro == 1   ? CUPS_SIDES_TWO_SIDED_PORTRAIT
                             : lavoro.fronteRetro == 2 ? CUPS_SIDES_TWO_SIDED_LANDSCAPE
                                                       : CUPS_SIDES_ONE_SIDED);
        // IPP's three qualities: draft, normal, high.
        if (lavoro.qualita < 0)
            aggiungi(CUPS_PRINT_QUALITY, lavoro.qualita >= -2 ? CUPS_PRINT_QUALITY_DRAFT
                                         : lavoro.qualita == -3 ? CUPS_PRINT_QUALITY_NORMAL
                                                                : CUPS_PRINT_QUALITY_HIGH);
        // The path goes in the local 8-bit encoding, the title in UTF-8; a job number above 0
        // means the queue took it.
        const int numero = cupsPrintFile2(CUPS_HTTP_DEFAULT, nome.nome.constData(), filePdf.toLocal8Bit().constData(),
                                          lavoro.titolo.toUtf8().constData(), n, opzioni);
        // The error is read before the options are freed, while it still belongs to the print
        // call.
        const Esito errore = numero > 0 ? Esito() : UltimoErrore();
        cupsFreeOptions(n, opzioni);
        if (numero <= 0)
            return errore;
        return numero;
    }
};

struct Registro {
    std::unique_ptr<CodeStampa> servizio;
};

Registro& registro()
{
    // Created on first use and shared by codeStampa and installa.
    static Registro r;
    return r;
}

} // namespace

CodeStampa& codeStampa()
{
    // The CUPS service is made only when nothing was installed, or after null was installed.
    if (!registro().servizio)
        registro().servizio = std::make_unique<CodeStampaCups>();
    return *registro().servizio;
}

void installa(std::unique_ptr<CodeStampa> servizio) { registro().servizio = std::move(servizio); }

} // namespace Servizi
