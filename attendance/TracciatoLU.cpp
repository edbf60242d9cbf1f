#include "attendance/TracciatoLU.h"

#include "platform/Avanzamento.h"
#include "platform/Clessidra.h"
#include "attendance/MainGesPre.h"
#include "data/Database.h"
#include "data/GestioneFiles.h"
#include "data/Utilita.h"
#include "platform/Servizi.h"
#include "platform/Vb.h"

#include <QDir>
#include <QRegularExpression>
#include <QSaveFile>


using namespace Qt::StringLiterals;

namespace {

constexpr long ErroreArgomento = 5;   // VB's "invalid procedure call or argument"
constexpr long ErroreOverflow = 6;
constexpr long ErroreFile = 75;       // VB's "path/file access error"

QString cinqueCifre(qint32 n) { return u"%1"_s.arg(n, 5, 10, QChar(u'0')); }

Esito fuoriCampo(const QString& campo, const QString& valore)
{
    return Esito::errore(u"Il campo %1 (%2) non rientra nel tracciato"_s.arg(campo, valore), ErroreArgomento);
}

QString doveCella(qint32 codDipendente, qint32 codi, int giorno)
{
    return u"percipiente %1, causale %2, giorno %3"_s.arg(cinqueCifre(codDipendente))
        .arg(codi, 2, 10, QChar(u'0'))
        .arg(giorno, 2, 10, QChar(u'0'));
}

bool periodoValido(const QString& periodo, const QString& periodoAAAAMM)
{
    static const QRegularExpression mese(u"^\\d{4}(0[1-9]|1[0-2])$"_s);
    return mese.match(periodoAAAAMM).hasMatch()
           && periodo == periodoAAAAMM.right(2) + u'/' + periodoAAAAMM.left(4);
}

} // namespace

Risultato<QByteArray> TracciatoLU::record() const
{
    static const QRegularExpression otto(u"^\\d{8}$"_s);
    if (!otto.match(data).hasMatch())
        return fuoriCampo(u"data"_s, data);
    if (codErog < 0 || codErog > 99999)
        return fuoriCampo(u"erogante"_s, QString::number(codErog));
    if (codDipendente < 0 || codDipendente > 99999)
        return fuoriCampo(u"percipiente"_s, QString::number(codDipendente));
    if (codi < 0 || codi > 99)
        return fuoriCampo(u"causale"_s, QString::number(codi));
    if (ore < 0 || ore > 99999)
        return fuoriCampo(u"ore"_s, QString::number(ore));
    if (centesimi.size() != 2)
        return fuoriCampo(u"centesimi"_s, centesimi);
    if (carattere.size() > 1)
        return fuoriCampo(u"carattere"_s, carattere);

    QString testo;
    testo.reserve(Lunghezza);
    testo += data;
    testo += cinqueCifre(codErog);
    testo += cinqueCifre(codDipendente);
    testo += carattere.leftJustified(7, u' ');
    testo += u"%1"_s.arg(codi, 2, 10, QChar(u'0'));
    testo += cinqueCifre(ore);
    testo += centesimi;
    testo += QString(94, u' ');
    testo += u"\r\n"_s;

    bool ok = true;
    QString errore;
    QByteArray byte = Vb::InCp1252(testo, &ok, &errore);
    if (!ok)
        return Esito::errore(errore, ErroreArgomento);
    return byte;
}

QString NomeFileLU(short codErog, const QString& periodoAAAAMM)
{
    return u"%1LU-%2.txt"_s.arg(codErog, 3, 10, QChar(u'0')).arg(periodoAAAAMM);
}

Risultato<QByteArray> RecordGiornoLU(short codErog, const QString& periodoAAAAMM, qint32 codDipendente,
                                     qint32 codi, int giorno, const QString& cella)
{
    const ValoreGiorno v(cella.trimmed());
    if (v.vuoto() || (v.numero() && v.valore() == 0.0))
        return QByteArray();

    TracciatoLU r;
    r.data = periodoAAAAMM + u"%1"_s.arg(giorno, 2, 10, QChar(u'0'));
    r.codErog = codErog;
    r.codDipendente = codDipendente;
    r.codi = codi;
    if (v.numero()) {
        if (v.valore() < 0.0)
            return Esito::errore(u"Valore negativo non esportabile (%1): \"%2\""_s
                                     .arg(doveCella(codDipendente, codi, giorno), v.testo()),
                                 ErroreArgomento);
        // Whole hours and hundredths from the same rounded figure, so 7,999 is 8 hours and 00.
        bool ok = false;
        const qint32 centesimi = Vb::CLng(v.valore() * 100.0, &ok);
        if (!ok || centesimi / 100 > 99999)
            return Esito::errore(u"Valore troppo grande per il tracciato (%1): \"%2\""_s
                                     .arg(doveCella(codDipendente, codi, giorno), v.testo()),
                                 ErroreOverflow);
        r.ore = centesimi / 100;
        r.centesimi = QString::number(centesimi).right(2).leftJustified(2, u' ');
    } else {
        // Only the first character travels (a whole code point, so that a pair is refused, not split).
        const QString testo = v.testo();
        const qsizetype lunghezza = testo.at(0).isHighSurrogate() && testo.size() > 1 ? 2 : 1;
        const QString carattere = testo.left(lunghezza);
        bool ok = true;
        (void)Vb::InCp1252(carattere, &ok);
        if (!ok || lunghezza != 1)
            return Esito::errore(u"Carattere non esportabile (%1): \"%2\""_s
                                     .arg(doveCella(codDipendente, codi, giorno), carattere),
                                 ErroreArgomento);
        r.carattere = carattere;
    }
    return r.record();
}

namespace {

Esito esporta(const Recordset& rs, short codErog, const QString& periodoAAAAMM,
              const QString& percorso, Avanzamento* avanzamento)
{
    QSaveFile file(percorso);
    if (!file.open(QIODevice::WriteOnly))
        return Esito::errore(file.errorString(), ErroreFile);

    const auto campi = PosizioniCampi(rs, QStringList{u"CodDipendente"_s, u"Codi"_s} + CampiGiorni());
    if (!campi)
        return campi.esito();
    const int colDip = campi->at(0);
    const int colCodi = campi->at(1);
    const QList<int> colGiorni = campi->mid(2);

    QByteArray blocco;
    for (int r = 0; r < rs.conteggio(); ++r) {
        if (avanzamento)
            avanzamento->incBar(u'E');
        const qint64 dip = rs.valore(r, colDip).toLongLong();
        const qint64 codi = rs.valore(r, colCodi).toLongLong();
        if (dip < 0 || dip > 99999 || codi < 0 || codi > 99)
            return Esito::errore(u"Codici fuori tracciato: percipiente %1, causale %2"_s.arg(dip).arg(codi),
                                 ErroreArgomento);
        blocco.clear();
        for (int g = 1; g <= 31; ++g) {
            const QString cella = ValoreNonNullo(rs.valore(r, colGiorni.at(g - 1))).toString();
            const auto record = RecordGiornoLU(codErog, periodoAAAAMM, static_cast<qint32>(dip),
                                               static_cast<qint32>(codi), g, cella);
            if (!record)
                return record.esito();
            blocco += *record;
        }
        if (!blocco.isEmpty() && file.write(blocco) != blocco.size())
            return Esito::errore(file.errorString(), ErroreFile);
    }
    if (!file.commit())
        return Esito::errore(file.errorString(), ErroreFile);
    return {};
}

} // namespace

bool EsportaPresenzeLU(short codErog, const QString& periodo, const QString& periodoAAAAMM,
                       const QString& cartella, Avanzamento* avanzamento)
{
    const Clessidra clessidra;
    Connessione cn = GetADOcn(PathARC09, QString());
    bool aperto = false;

    const auto chiudi = [&] {
        if (aperto && avanzamento)
            avanzamento->chiudi();
        cn.chiudi();
    };

    if (!periodoValido(periodo, periodoAAAAMM)) {
        MostraErrore(0, Errore{ErroreArgomento, u"Periodo non valido: %1 (%2)"_s.arg(periodo, periodoAAAAMM)});
        chiudi();
        return false;
    }

    const auto rs = GetADOrs(u"SELECT * FROM GesPresenzeLU WHERE Peri = ? AND (tVmor <> 0 OR tVmgg <> 0) "
                             "ORDER BY CodDipendente, Codi"_s,
                             cn, nullptr, {periodo});
    if (!rs) {
        MostraErrore(0, rs.esito().errore());
        chiudi();
        return false;
    }
    if (rs->vuoto()) {
        Servizi::messaggi().informazione(u"Nessun dato da esportare!"_s);
        chiudi();
        return false;
    }

    if (avanzamento) {
        avanzamento->init(rs->conteggio(), u"ESPORTAZIONE FILE PRESENZE"_s, AvanzamentoImportazione);
        aperto = true;
    }

    QString destinazione = cartella.trimmed();
    while (destinazione.size() > 1 && (destinazione.endsWith(u'/') || destinazione.endsWith(u'\\')))
        destinazione.chop(1);
    Esito esito;
    QString percorso;
    if (destinazione.isEmpty()) {
        esito = Esito::errore(u"Cartella di destinazione non indicata"_s, ErroreFile);
    } else {
        (void)CreaCartellaSeManca(destinazione);
        percorso = QDir(destinazione).filePath(NomeFileLU(codErog, periodoAAAAMM));
        esito = esporta(*rs, codErog, periodoAAAAMM, percorso, avanzamento);
    }

    if (esito)
        Servizi::messaggi().informazione(
            u"Operazioni eseguite.\nFile generato: "_s + QDir::toNativeSeparators(percorso), u"Esportazione Dati"_s);
    else
        MostraErrore(0, esito.errore());
    chiudi();
    return esito.riuscito();
}

void MenuEsportaPresenze(short codErogante, int mese, int anno, const QString& periodoAAAAMM,
                         Avanzamento* avanzamento)
{
    if (!Servizi::messaggi().domandaSiNo(
            u"Si desidera veramente eseguire l'esportazione?\nI dati esistenti verranno sovrascritti."_s,
            u"Esportazione ad altro Gestione Presenze"_s))
        return;
    const QString cartella = SelezionaCartella(u"0"_s);
    if (cartella.isEmpty())
        return;
    EsportaPresenzeLU(codErogante, ChiaveDelMese(mese, anno), periodoAAAAMM, cartella, avanzamento);
}
