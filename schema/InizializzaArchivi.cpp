#include "schema/InizializzaArchivi.h"

#include "data/Database.h"
#include "data/GestioneFiles.h"
#include "data/Ordinamenti.h"
#include "data/PresaErogante.h"
#include "data/ScritturaArchivi.h"
#include "data/Utilita.h"
#include "platform/Clessidra.h"
#include "platform/MessaggiTrattenuti.h"
#include "platform/Percorsi.h"
#include "platform/Servizi.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlRecord>

using namespace Qt::StringLiterals;

bool EdizioneRidotta(const QString& nomeProdotto) { return nomeProdotto.toUpper() == u"VOLDRA"_s; }

namespace {

QString nomeCampo(const QString& nome) { return u'"' + QString(nome).replace(u'"', u"\"\""_s) + u'"'; }

QStringList colonne(const Connessione& cn, const QString& tabella)
{
    QStringList nomi;
    const QSqlRecord r = cn.db().record(tabella);
    for (int i = 0; i < r.count(); ++i)
        nomi << r.fieldName(i);
    return nomi;
}

// The key columns in key order; empty when the table has none.
QStringList chiave(const Connessione& cn, const QString& tabella)
{
    QStringList campi;
    cn.leggi(u"SELECT name, pk FROM pragma_table_info(?) WHERE pk > 0 ORDER BY pk"_s, {tabella},
             [&](const QVariantList& r) {
                 campi << r.at(0).toString();
                 return true;
             });
    return campi;
}

QString ordine(const Connessione& cn, const QString& tabella)
{
    QStringList k = chiave(cn, tabella);
    for (QString& c : k)
        c = nomeCampo(c);
    return k.isEmpty() ? u"rowid"_s : k.join(u", "_s);
}

// An archive made again from its template, written in place through SQLite under its write lock, had first. A file
// that is no archive at all holds nobody's transaction: it goes, and the archive is made anew at its place.
class RifattoDaModello {
public:
    RifattoDaModello(QString modello, QString archivio) : modello_(std::move(modello)), archivio_(std::move(archivio))
    {}
    Esito blocca()
    {
        scrittura_ = std::make_unique<ScritturaArchivio>(modello_, archivio_);
        Esito e = scrittura_->blocca();
        if (!e && !ArchivioOccupato(e.errore()) && QFileInfo::exists(archivio_)
            && VerificaDatabase(archivio_) == StatoDatabase::Danneggiato) {
            scrittura_ = std::make_unique<ScritturaArchivio>(modello_, archivio_);
            QFile::remove(archivio_);
            QFile::remove(archivio_ + u"-journal"_s);
            e = scrittura_->blocca();
        }
        if (e)
            return e;
        Errore errore = e.errore();
        errore.archivio = archivio_;
        return Esito::errore(errore);
    }
    Esito scrivi() { return scrittura_->scrivi(); }

private:
    QString modello_, archivio_;
    std::unique_ptr<ScritturaArchivio> scrittura_;
};

struct ConnessionePrincipaleChiusa {
    bool chiusa = false;
    void chiudi()
    {
        ApriConnessioniERO(0);
        chiusa = true;
    }
    ~ConnessionePrincipaleChiusa()
    {
        if (chiusa)
            RiapriConnessioniERO();
    }
};

} // namespace

const QStringList& InizializzazioneArchivi::Didascalie()
{
    static const QStringList testi = {
        u"Totale"_s,
        u"Dati Generali Percipienti"_s,
        u"Campi Dati Generali"_s,
        u"Campi Inserimento Personalizzato"_s,
        u"Varianti Mensili"_s,
        u"Presenze Percipienti"_s,
        u"Storico Annuale O1M/DNA"_s,
        u"Tabella IRE"_s,
        u"Tabella IRE - TFR"_s,
        u"Tabella Date"_s,
        u"Tabella Servizio"_s,
        u"Tabella DM 10"_s,
        u"Tabella Categoria"_s,
        u"Tabella Trascodifica Categoria"_s,
        u"Tabella Codici Tipi Retribuzione"_s,
        u"Tabella Filiali"_s,
        u"Tabella Mansioni"_s,
        u"Tabella Centri di costo"_s,
        u"Tabella Modello INAIL 1031"_s,
        u"Tabella Regioni"_s,
        u"Tabella Ordinamento Elaborati"_s,
        u"Tabella Causali Presenze"_s,
        u"Sistema di Calcolo"_s,
        u"Tabulati Personalizzati"_s,
        u"Comunicazione INAIL"_s,
        u"Ausiliaria Mese"_s,
        u"Tabella F24"_s,
        u"Campi Inser. Pers. Varianti Mensili"_s,
        u"Tabella Qualifiche"_s,
        u"Tabella Parametri indennità INPS"_s,
    };
    return testi;
}

const QList<int>& InizializzazioneArchivi::CaselleRidotte()
{
    static const QList<int> caselle = {5, 6, 8, 9, 11, 13, 14, 15, 17, 18, 20, 21, 24, 29};
    return caselle;
}

QStringList InizializzazioneArchivi::TabelleDipendente()
{
    QStringList t = {u"AnaDP"_s, u"a05.CodiciDP"_s, u"a05.DateDP"_s};
    for (int n = 1; n <= 10; ++n)
        t << u"a05.NumDP%1"_s.arg(n, 2, 10, QChar(u'0'));
    for (int n = 1; n <= 10; ++n)
        t << u"a07.VarDP%1"_s.arg(n, 2, 10, QChar(u'0'));
    return t;
}

Connessione InizializzazioneArchivi::archivio(int numero) const
{
    switch (numero) {
    case 4: return cnArc04;
    case 5: return cnArc05;
    case 7: return cnArc07;
    default: return {};
    }
}

Connessione InizializzazioneArchivi::modello(int numero) const
{
    switch (numero) {
    case 4: return cnModello4;
    case 5: return cnModello5;
    case 7: return cnModello7;
    default: return {};
    }
}

Esito InizializzazioneArchivi::ApriErogante(short codErog, const QString& elencoPercRun)
{
    ChiudiErogante();
    const QDir programma(Percorsi::CartellaProgramma());
    PathModello4 = programma.filePath(u"TirvoGen4.mdb"_s);
    PathModello5 = programma.filePath(u"TirvoGen5.mdb"_s);
    PathModello7 = programma.filePath(u"TirvoGen7.mdb"_s);
    PathArc04 = PercorsoArchivio(codErog, 4);
    PathArc05 = PercorsoArchivio(codErog, 5);
    PathArc07 = PercorsoArchivio(codErog, 7);
    PathArc09 = PercorsoArchivio(codErog, 9);
    // A file that cannot be opened leaves its connection unset: the operations using it fail and report.
    const auto apri = [](const QString& p) { return Esiste(p) ? GetADOcn(p, PasswordDatabase()) : Connessione(); };
    cnModello4 = apri(PathModello4);
    cnModello5 = apri(PathModello5);
    cnModello7 = apri(PathModello7);
    cnArc04 = apri(PathArc04);
    cnArc05 = apri(PathArc05);
    cnArc07 = apri(PathArc07);
    ElencoPerc = elencoPercRun;
    return ElencoCodiciDipendenti(ElencoErog, ElencoPerc, cnArc04);
}

void InizializzazioneArchivi::ChiudiErogante()
{
    for (Connessione* cn : {&cnModello4, &cnModello5, &cnModello7, &cnArc04, &cnArc05, &cnArc07}) {
        cn->chiudi();
        *cn = Connessione();
    }
}

QList<qint64> InizializzazioneArchivi::codici() const
{
    QList<qint64> c;
    for (qsizetype i = 0; i + 5 <= ElencoPerc.size(); i += 5)
        c << ElencoPerc.mid(i, 5).toLongLong();
    return c;
}

Esito InizializzazioneArchivi::passo(const Connessione& arc, const Connessione& mod, const QString& tabella, int tipo,
                                     int primaColonna)
{
    if (!arc.aperta())
        return Esito::errore(u"Operazione non consentita se l'oggetto è chiuso."_s, 3704);
    const QString t = nomeCampo(tabella);
    if (tipo == 1 || tipo == 2 || tipo == 4)
        if (Esito e = arc.esegui(u"DELETE FROM "_s + t); !e)
            return e;
    if (tipo == 3)
        return arc.esegui(u"UPDATE TabDM10 SET Descri = '', Codi = '', Stam = '', Aliq = 0, Emens = 0"_s);
    if (tipo != 0 && tipo != 1)
        return {};
    if (!mod.aperta())
        return Esito::errore(u"Operazione non consentita se l'oggetto è chiuso."_s, 3704);

    // Fields go by position, as in the template; rows pair in key order (else insertion order).
    const QStringList campiArc = colonne(arc, tabella);
    const QStringList campiMod = colonne(mod, tabella);
    if (campiMod.isEmpty())
        return Esito::errore(u"Impossibile trovare la tabella '%1'."_s.arg(tabella), 3078);
    if (campiArc.size() < campiMod.size())
        return Esito::errore(u"Elemento non trovato nell'insieme corrispondente al nome o al numero richiesto."_s,
                             3265);
    QStringList daCopiare;
    for (int i = primaColonna; i < campiMod.size(); ++i)
        daCopiare << nomeCampo(campiArc.at(i));
    if (daCopiare.isEmpty())
        return {};
    QList<QVariantList> righeMod;
    QStringList selMod;
    for (int i = primaColonna; i < campiMod.size(); ++i)
        selMod << nomeCampo(campiMod.at(i));
    if (Esito e = mod.leggi(
            u"SELECT "_s + selMod.join(u", "_s) + u" FROM "_s + t + u" ORDER BY "_s + ordine(mod, tabella), {},
            [&](const QVariantList& r) {
                righeMod << r;
                return true;
            });
        !e)
        return e;

    if (tipo == 1) {
        const QString segnaposti = QStringList(daCopiare.size(), u"?"_s).join(u", "_s);
        return arc.eseguiMolti(
            u"INSERT INTO "_s + t + u" ("_s + daCopiare.join(u", "_s) + u") VALUES ("_s + segnaposti + u')', righeMod);
    }

    QList<qint64> righeArc;
    if (Esito e = arc.leggi(u"SELECT rowid FROM "_s + t + u" ORDER BY "_s + ordine(arc, tabella), {},
                            [&](const QVariantList& r) {
                                righeArc << r.at(0).toLongLong();
                                return true;
                            });
        !e)
        return e;
    if (righeMod.size() > righeArc.size())
        return Esito::errore(u"Nessun record corrente."_s, 3021);
    QStringList assegna;
    for (const QString& c : daCopiare)
        assegna << c + u" = ?"_s;
    QList<QVariantList> parametri;
    for (qsizetype i = 0; i < righeMod.size(); ++i)
        parametri << (QVariantList(righeMod.at(i)) << righeArc.at(i));
    return arc.eseguiMolti(u"UPDATE "_s + t + u" SET "_s + assegna.join(u", "_s) + u" WHERE rowid = ?"_s, parametri);
}

int InizializzazioneArchivi::IniziaTabella(const QString& tabella, int tipo, int archivio, int primaColonna)
{
    Clessidra clessidra;
    const Connessione arc = this->archivio(archivio);
    Esito e;
    {
        Transazione tr(arc);
        e = passo(arc, modello(archivio), tabella, tipo, primaColonna);
        if (e)
            e = tr.commit();
    }
    if (e)
        return 0;
    if (!occupato(e))
        Servizi::messaggi().semplice(e.descrizione());
    return 1;
}

int InizializzazioneArchivi::IniziaTabelle(const QList<Passo>& passi, const QString& sqlFinale)
{
    Clessidra clessidra;
    Esito e;
    {
        Transazione tr(cnArc04);
        for (const Passo& p : passi)
            if (e = passo(cnArc04, cnModello4, p.tabella, p.tipo, p.primaColonna); !e)
                break;
        if (e && !sqlFinale.isEmpty())
            e = cnArc04.esegui(sqlFinale);
        if (e)
            e = tr.commit();
    }
    if (e)
        return 0;
    if (!occupato(e))
        Servizi::messaggi().semplice(e.descrizione());
    return 1;
}

bool InizializzazioneArchivi::occupato(const Esito& e)
{
    if (e || !ArchivioOccupato(e.errore()))
        return false;
    occupato_ = e.errore();
    return true;
}

int InizializzazioneArchivi::IniziaTabellaIRPEF()
{
    Clessidra clessidra;
    if (!cnArc04.aperta() || !cnModello4.aperta())
        return 1;
    static const QStringList campi = {u"nuta"_s, u"nuri"_s, u"scan"_s, u"scme"_s, u"iman"_s, u"imme"_s, u"perc"_s};
    QList<QVariantList> righe;
    if (!cnModello4.leggi(u"SELECT "_s + campi.join(u", "_s) + u" FROM TabIRPEF"_s, {}, [&](const QVariantList& r) {
            righe << r;
            return true;
        }))
        return 1;
    Transazione tr(cnArc04);
    Esito e = cnArc04.esegui(u"DELETE FROM TabIRPEF"_s);
    if (e)
        e = cnArc04.eseguiMolti(u"INSERT INTO TabIRPEF ("_s + campi.join(u", "_s) + u") VALUES (?, ?, ?, ?, ?, ?, ?)"_s,
                                righe);
    if (e)
        e = tr.commit();
    occupato(e);
    return e ? 0 : 1;
}

int InizializzazioneArchivi::IniziaTabellaGP()
{
    Clessidra clessidra;
    if (!Esiste(PathArc09))
        return 0;
    Errore errore;
    Connessione cn = ApriConnessione(PathArc09, &errore);
    if (!cn.aperta()) {
        occupato(Esito::errore(errore));
        return 1;
    }
    // The value 0 closes the list: no worker has it.
    QVariantList valori;
    for (qint64 c : codici())
        valori << c;
    valori << 0;
    const QString sql =
        u"DELETE FROM GesPresenze WHERE CodDipendente IN ("_s + QStringList(valori.size(), u"?"_s).join(u", "_s) + u')';
    const Esito e = cn.esegui(sql, valori);
    cn.chiudi();
    occupato(e);
    return e ? 0 : 1;
}

int InizializzazioneArchivi::IniziaTabellaF24(short codErog)
{
    Clessidra clessidra;
    // Written in place through SQLite under its lock, as the other archives are.
    const QString modello = QDir(Percorsi::CartellaProgramma()).filePath(u"TirvoGen24.mdb"_s);
    const QString archivio = PercorsoArchivio(codErog, 24);
    Esito e = Esiste(modello) ? Esito::ok() : Esito::errore(u"Impossibile trovare il file '%1'."_s.arg(modello), 53);
    if (e && ConnessioniAperteSu(archivio) > 0)
        e = Esito::errore(u"Il file '%1' è in uso."_s.arg(archivio), 70);
    if (e)
        e = CopiaArchivio(modello, archivio);
    if (e)
        return 0;
    if (!occupato(e))
        MostraErrore(0, e.errore());
    return 1;
}

Esito InizializzazioneArchivi::azzera(const Connessione& cn, const QString& tabella)
{
    if (!cn.aperta())
        return Esito::errore(u"Operazione non consentita se l'oggetto è chiuso."_s, 3704);
    const QStringList campi = colonne(cn, tabella);
    if (campi.isEmpty())
        return Esito::errore(u"Impossibile trovare la tabella '%1'."_s.arg(tabella), 3078);
    const QString t = nomeCampo(tabella);
    QStringList assegna;
    for (qsizetype i = 1; i < campi.size(); ++i)
        assegna << nomeCampo(campi.at(i)) + u" = 0"_s;
    for (qint64 codice : codici()) {
        qint64 righe = 0;
        if (!assegna.isEmpty()) {
            if (Esito e = cn.esegui(u"UPDATE "_s + t + u" SET "_s + assegna.join(u", "_s)
                                        + u" WHERE rowid = (SELECT rowid FROM "_s + t
                                        + u" WHERE CodDipendente = ? LIMIT 1)"_s,
                                    {codice}, &righe);
                !e)
                return e;
        } else {
            cn.leggi(u"SELECT COUNT(*) FROM "_s + t + u" WHERE CodDipendente = ?"_s, {codice},
                     [&](const QVariantList& r) {
                         righe = r.at(0).toLongLong();
                         return false;
                     });
        }
        if (righe == 0)
            if (Esito e = cn.esegui(u"INSERT INTO "_s + t + u" (CodDipendente) VALUES (?)"_s, {codice}); !e)
                return e;
    }
    return {};
}

Esito InizializzazioneArchivi::AzzeraTabella(const QString& tabella, int archivio)
{
    return AzzeraTabelle({tabella}, archivio);
}

Esito InizializzazioneArchivi::AzzeraTabelle(const QStringList& tabelle, int archivio)
{
    Clessidra clessidra;
    const Connessione cn = this->archivio(archivio);
    Transazione tr(cn);
    for (const QString& t : tabelle)
        if (Esito e = azzera(cn, t); !e)
            return e;
    return tr.commit();
}

Esito InizializzazioneArchivi::EliminaPercipiente()
{
    Clessidra clessidra;
    if (!cnArc04.aperta())
        return Esito::errore(u"Operazione non consentita se l'oggetto è chiuso."_s, 3704);
    if (Esito e = cnArc04.attacca(PathArc05, u"a05"_s); !e)
        return e;
    if (Esito e = cnArc04.attacca(PathArc07, u"a07"_s); !e) {
        (void)cnArc04.stacca(u"a05"_s);
        return e;
    }
    const QStringList tabelle = TabelleDipendente();
    const QList<qint64> elenco = codici();
    Esito esito;
    {
        Transazione tr(cnArc04);
        QVariantList valori;
        for (qint64 c : elenco)
            valori << c;
        const QString segnaposti = QStringList(valori.size(), u"?"_s).join(u", "_s);
        if (!valori.isEmpty()) {
            QStringList ordineTabelle = {u"AnaDP"_s, u"AnaFami"_s, u"a05.CodiciDP"_s, u"a05.DateDP"_s};
            for (int n = 1; n <= 10; ++n)
                ordineTabelle << u"a05.NumDP%1"_s.arg(n, 2, 10, QChar(u'0'))
                              << u"a07.VarDP%1"_s.arg(n, 2, 10, QChar(u'0'));
            for (const QString& t : ordineTabelle)
                if (esito = cnArc04.esegui(u"DELETE FROM "_s + t + u" WHERE CodDipendente IN ("_s + segnaposti + u')',
                                           valori);
                    !esito)
                    break;
        }
        // Worker 1 always exists afterwards: made again in each worker table that lacks him, when he was
        // deleted or when no worker is left.
        if (esito) {
            bool vuota = false;
            cnArc04.leggi(u"SELECT NOT EXISTS (SELECT 1 FROM AnaDP)"_s, {}, [&](const QVariantList& r) {
                vuota = r.at(0).toBool();
                return false;
            });
            if (vuota || elenco.contains(1))
                for (const QString& t : tabelle)
                    if (esito = cnArc04.esegui(u"INSERT INTO "_s + t
                                               + u" (CodDipendente) SELECT 1 WHERE NOT EXISTS "
                                                 u"(SELECT 1 FROM "_s
                                               + t + u" WHERE CodDipendente = 1)"_s);
                        !esito)
                        break;
        }
        if (esito)
            esito = tr.commit();
    }
    (void)cnArc04.stacca(u"a07"_s);
    (void)cnArc04.stacca(u"a05"_s);
    return esito;
}

Esito InizializzazioneArchivi::RicreaArchivi(short codErog)
{
    // Held by the run already (a second holder in the same process); had here for a call of its own too.
    const auto segno = PresaErogante::Esclusiva(codErog);
    if (!segno.presa())
        return Esito::errore(segno.perche(u"inizializzazione non eseguita"_s), ErroreEroganteImpegnato);
    const QDir programma(Percorsi::CartellaProgramma());
    const QList<short> numeri = {4, 5, 7};
    for (short n : numeri)
        if (const QString m = programma.filePath(u"TirvoGen%1.mdb"_s.arg(n)); !Esiste(m))
            return Esito::errore(u"Impossibile trovare il file '%1'."_s.arg(m), 53);
    const QStringList file = FileArchiviErogante(codErog);
    for (const QString& p : file)
        if (ConnessioniAperteSu(p) > 0)
            return Esito::errore(u"Il file '%1' è in uso."_s.arg(p), 70);

    // Every archive's write lock first: the set's three through their writes, the others held in a transaction of
    // their own until they are gone. One that another program keeps busy refuses the whole before anything moves.
    std::vector<std::unique_ptr<RifattoDaModello>> set;
    for (short n : numeri) {
        set.push_back(std::make_unique<RifattoDaModello>(programma.filePath(u"TirvoGen%1.mdb"_s.arg(n)),
                                                         PercorsoArchivio(codErog, n)));
        if (Esito e = set.back()->blocca(); !e)
            return e;
    }
    const QRegularExpression nome(u"^%1ARC(\\d\\d)\\.mdb$"_s.arg(codErog, 3, 10, QChar(u'0')),
                                  QRegularExpression::CaseInsensitiveOption);
    QStringList daTogliere;
    QList<Connessione> tenuti;
    const auto lascia = [&tenuti] {
        for (Connessione& cn : tenuti) {
            (void)cn.esegui(u"ROLLBACK"_s);
            cn.chiudi();
        }
    };
    for (const QString& p : file) {
        const auto m = nome.match(QFileInfo(p).fileName());
        if (!m.hasMatch() || numeri.contains(static_cast<short>(m.captured(1).toInt())))
            continue;
        // Opening it rolls back a journal nobody holds; a file that is no archive holds nobody's transaction.
        Errore errore;
        Connessione cn = ApriConnessione(p, &errore);
        Esito e = cn.aperta() ? cn.esegui(u"BEGIN EXCLUSIVE"_s) : Esito::errore(errore);
        if (!e && ArchivioOccupato(e.errore())) {
            cn.chiudi();
            lascia();
            Errore occupato = e.errore();
            occupato.archivio = p;
            return Esito::errore(occupato);
        }
        if (e)
            tenuti << cn;
        else
            cn.chiudi();
        daTogliere << p;
    }

    Esito esito;
    for (const auto& r : set)
        if (esito = r->scrivi(); !esito)
            break;
    if (esito) {
        // The other archives go (they are made again when first needed), with what SQLite left beside them.
        for (const QString& p : std::as_const(daTogliere))
            if (!QFile::remove(p))
                esito = Esito::errore(u"Impossibile eliminare il file '%1'."_s.arg(p), 75);
        for (const QString& p : file)
            for (const QString& accanto : {u"-journal"_s, u"-wal"_s, u"-shm"_s})
                if (const QString base = p.chopped(accanto.size());
                    p.endsWith(accanto, Qt::CaseInsensitive) && (daTogliere.contains(base) || !QFileInfo::exists(base)))
                    QFile::remove(p);
    }
    lascia();
    return esito;
}

Esito InizializzazioneArchivi::casella(int c, Caselle& caselle, short codice,
                                       const std::function<void()>& dopoEliminazione)
{
    switch (c) {
    case 1:
        caselle[4] = true;
        if (Esito e = EliminaPercipiente(); !e)
            return e;
        if (dopoEliminazione)
            dopoEliminazione();
        break;
    case 2: Errori += IniziaTabella(u"CampiDP"_s, 0, 4); break;
    case 3: Errori += IniziaTabella(u"CampiPer"_s, 0, 4); break;
    case 4:
        if (!caselle[1]) {
            QStringList t;
            for (int n = 1; n <= 10; ++n)
                t << u"VarDP%1"_s.arg(n, 2, 10, QChar(u'0'));
            if (Esito e = AzzeraTabelle(t, 7); !e)
                return e;
        }
        break;
    case 5: Errori += IniziaTabellaGP(); break;
    case 6: Errori += IniziaTabella(u"TabO1M"_s, 2, 4); break;
    case 7: Errori += IniziaTabellaIRPEF(); break;
    case 8: Errori += IniziaTabella(u"TabIRPEFTFR"_s, 0, 4); break;
    case 9: Errori += IniziaTabella(u"TabDate"_s, 0, 4); break;
    case 10: Errori += IniziaTabelle({{u"TabSerRiga"_s, 0, 1}, {u"TabSerDati"_s, 0, 0}}); break;
    case 11: Errori += IniziaTabella(u"TabDM10"_s, 3, 4); break;
    case 12: Errori += IniziaTabelle({{u"TabCatDes"_s, 0, 0}, {u"TabCatDati"_s, 2, 0}}); break;
    case 13: Errori += IniziaTabella(u"TabTrascodifica"_s, 0, 4); break;
    case 14: Errori += IniziaTabella(u"TabCodTR"_s, 0, 4); break;
    case 15: Errori += IniziaTabella(u"TabFiliali"_s, 2, 4); break;
    case 16: Errori += IniziaTabella(u"TabMansioni"_s, 2, 4); break;
    case 17: Errori += IniziaTabella(u"TabCentriCosto"_s, 2, 4); break;
    case 18: Errori += IniziaTabella(u"TabINAIL"_s, 4, 4); break;
    case 19: Errori += IniziaTabella(u"TabRegioni"_s, 0, 4); break;
    case 20: Errori += IniziaTabella(u"TabOrdEla"_s, 0, 4); break;
    case 21: Errori += IniziaTabella(u"TabCauPre"_s, 2, 4); break;
    case 22:
        Errori += IniziaTabelle({{u"Risca"_s, 2, 0}, {u"Tesca"_s, 2, 0}},
                                u"INSERT INTO Tesca (Covo, Devo, Tipo) VALUES (1, 'Voce di default', 'I')"_s);
        break;
    case 23: Errori += IniziaTabelle({{u"TabPersonali"_s, 2, 0}, {u"TabPersonaliEx"_s, 2, 0}}); break;
    case 24: break;   // "Comunicazione INAIL": no table of its own
    case 25: Errori += IniziaTabelle({{u"AusmeseDes"_s, 0, 0}, {u"AusMeseTab"_s, 0, 0}}); break;
    case 26: Errori += IniziaTabellaF24(codice); break;
    case 27: Errori += IniziaTabella(u"CampiPerVM"_s, 0, 4); break;
    case 28: Errori += IniziaTabella(u"TabQualifiche"_s, 0, 4); break;
    case 29: Errori += IniziaTabella(u"TabMalattiaGen"_s, 4, 4); break;
    default: break;
    }
    return {};
}

namespace {

QString testoOccupato(const QString& nnn, const Errore& errore)
{
    const QString archivio = errore.archivio.isEmpty() ? QString() : u" "_s + QFileInfo(errore.archivio).fileName();
    return u"Erogante %1: archivio%2 in uso da un altro utente, inizializzazione non completata. Riprovare tra "
           u"qualche istante."_s.arg(nnn, archivio);
}

} // namespace

Esito InizializzazioneArchivi::Esegui(Caselle caselle, const QString& elencoPercRun,
                                      const std::function<void(int)>& avanza,
                                      const std::function<void()>& dopoEliminazione)
{
    Errori = 0;
    Rifiuti.clear();
    int barra = 0;
    ConnessionePrincipaleChiusa principale;
    struct Chiusura {
        InizializzazioneArchivi& s;
        ~Chiusura() { s.ChiudiErogante(); }
    } chiusura{*this};

    for (qsizetype i = 0; i + 3 <= ElencoErog.size(); i += 3) {
        const QString nnn = ElencoErog.mid(i, 3);
        const auto codice = static_cast<short>(nnn.toInt());
        if (codice == CodErogConnesso && !principale.chiusa)
            principale.chiudi();
        // An employer left, or left halfway, takes the bar where its boxes would have.
        const int inizio = barra;
        const auto saltato = [&] {
            if (caselle[0])
                return;
            barra = std::min(inizio + NumeroCaselle - 1, NumeroCaselle);
            if (avanza)
                avanza(barra);
        };
        // Its boxes wait until its mark is let go; nobody has it open while its archives are rewritten.
        Servizi::MessaggiTrattenuti trattenuti;
        const auto segno = PresaErogante::Esclusiva(codice);
        if (!segno.presa()) {
            Rifiuti << segno.perche(u"inizializzazione non eseguita"_s);
            saltato();
            continue;
        }
        occupato_.reset();
        if (caselle[0]) {
            if (const Esito e = RicreaArchivi(codice); occupato(e))
                Rifiuti << testoOccupato(nnn, *occupato_);
            else if (!e)
                ++Errori;
            continue;
        }
        Esito e = ApriErogante(codice, elencoPercRun);
        for (int c = 1; e && !occupato_ && c < NumeroCaselle; ++c) {
            if (caselle[c])
                e = casella(c, caselle, codice, dopoEliminazione);
            if (e && !occupato_) {
                barra = std::min(barra + 1, NumeroCaselle);
                if (avanza)
                    avanza(barra);
            }
        }
        ChiudiErogante();
        if (occupato(e) || occupato_) {
            Rifiuti << testoOccupato(nnn, *occupato_);
            saltato();
            continue;
        }
        if (!e)
            return e;
    }
    return {};
}
