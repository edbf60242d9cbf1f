#include "duplication/ImportaPercipienti.h"

#include "data/CodiceFiscale.h"
#include "data/Database.h"
#include "data/IstruzioneSqlite.h"
#include "data/PresaErogante.h"
#include "data/TrovaComune.h"
#include "data/Utilita.h"
#include "platform/Clessidra.h"
#include "platform/Servizi.h"

#include <QFile>
#include <QSaveFile>
#include <QSet>

#include <algorithm>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Archives 05 and 07 join the run's connection on archive 04 under these names, so that one transaction
// (one rollback journal set) covers the three files.
const QString A05 = u"a05"_s;
const QString A07 = u"a07"_s;

// Rows written in one transaction over the three archives: few commits (each flushes three files to the disk),
// and the archives held by the run for a short while only.
constexpr int RighePerLotto = 1000;

struct EsitoRecuperato {
    long codice = 0;
    bool cfValido = true;
};

// Side file lines: "row;code;tax-code flag".
QMap<int, EsitoRecuperato> leggiEsitiInCorso(const QString& percorso)
{
    QMap<int, EsitoRecuperato> esiti;
    QFile f(percorso);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return esiti;
    while (!f.atEnd()) {
        const QStringList parti = QString::fromUtf8(f.readLine()).trimmed().split(u';');
        if (parti.size() != 3)
            continue;   // a line cut by a kill
        bool okRiga = false, okCodice = false;
        const int riga = parti.at(0).toInt(&okRiga);
        const long codice = parti.at(1).toLong(&okCodice);
        if (okRiga && okCodice && riga >= 3 && codice > 0)
            esiti.insert(riga, {codice, parti.at(2) == u"1"_s});
    }
    return esiti;
}

QByteArray lineaEsito(int riga, long codice, bool cfValido)
{
    return u"%1;%2;%3\n"_s.arg(riga).arg(codice).arg(cfValido ? 1 : 0).toUtf8();
}

EsitoRigaPercipiente importato(long codice, bool cfValido)
{
    EsitoRigaPercipiente e;
    e.tipo = EsitoRigaPercipiente::Tipo::Importato;
    e.codDipendente = codice;
    e.codiceFiscaleValido = cfValido;
    return e;
}

// The rate and the region code come from the municipalities database as text or number.
double numeroDi(const Valore& v)
{
    if (v.isNumero())
        return v.toDouble();
    QString t = v.toString().trimmed();
    bool ok = false;
    const double d = t.toDouble(&ok);
    return ok ? d : v.toDouble();
}

// SQLite's own TRIM (blanks only) and LOWER (the letters A to Z only), so that a key made here equals
// the one the database makes of the same text.
QString ritaglioSql(const QString& t)
{
    qsizetype inizio = 0, fine = t.size();
    while (inizio < fine && t.at(inizio) == u' ')
        ++inizio;
    while (fine > inizio && t.at(fine - 1) == u' ')
        --fine;
    return t.mid(inizio, fine - inizio);
}

QString minuscoleSql(QString t)
{
    for (QChar& c : t)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return t;
}

// Surname, first name and birth date of a worker as the test without tax code compares them.
QString chiavePersona(const QString& cogdMinuscolo, const QString& nomdMinuscolo, const QString& nascita)
{
    return QString::number(cogdMinuscolo.size()) + u':' + cogdMinuscolo + QString::number(nomdMinuscolo.size()) + u':'
           + nomdMinuscolo + nascita;
}

// The workers of the employer as the duplicate test knows them, read once and then only when another process
// has changed the archives: the tax codes without blanks and in capitals, and surname, first name and birth date.
class PercipientiNoti {
public:
    explicit PercipientiNoti(const Connessione& cn) : cn_(cn) {}

    // Within the run's transaction: reads the workers again when another writer committed since the last read.
    Esito aggiorna()
    {
        qint64 v04 = 0, v05 = 0;
        for (auto& [istruzione, schema, versione] :
             {std::tuple{&versione04_, u"main"_s, &v04}, {&versione05_, A05, &v05}}) {
            if (!istruzione->pronta())
                if (const Esito e = istruzione->prepara(cn_, u"PRAGMA %1.data_version"_s.arg(schema)); !e)
                    return e;
            if (const Esito e = istruzione->leggi([&, i = istruzione, v = versione] {
                    *v = i->intero(0);
                    return false;
                });
                !e)
                return e;
        }
        if (letti_ && v04 == v04_ && v05 == v05_)
            return {};
        codici_.clear();
        persone_.clear();
        IstruzioneSqlite codici, persone;
        if (const Esito e = codici.prepara(cn_, u"SELECT cofi FROM AnaDP WHERE cofi <> ''"_s); !e)
            return e;
        // The stored codes compared as the sheet's are, blanks left in them by hand included; never rewritten.
        if (const Esito e = codici.leggi([&] {
                if (const QString cofi = FormaCodiceFiscale(codici.testo(0)); !cofi.isEmpty())
                    codici_.insert(cofi);
                return true;
            });
            !e)
            return e;
        if (const Esito e = persone.prepara(
                cn_, u"SELECT LOWER(TRIM(a.cogd)), LOWER(TRIM(a.nomd)), TRIM(COALESCE(d.DP266, '')) FROM AnaDP AS a "
                     "LEFT JOIN %1.DateDP AS d ON d.CodDipendente = a.CodDipendente "
                     "WHERE a.cogd IS NOT NULL AND a.nomd IS NOT NULL"_s.arg(A05));
            !e)
            return e;
        if (const Esito e = persone.leggi([&] {
                persone_.insert(chiavePersona(persone.testo(0), persone.testo(1), persone.testo(2)));
                return true;
            });
            !e)
            return e;
        letti_ = true;
        v04_ = v04;
        v05_ = v05;
        return {};
    }
    // What the run has written is no longer known for sure (its transaction was lost): read everything again.
    void dimentica() { letti_ = false; }

    // A worker has this tax code (without blanks and in capitals, not empty).
    bool codiceFiscale(const QString& cofi) const { return codici_.contains(cofi); }
    // A worker has this surname, first name and birth date ("dd/mm/yyyy" or "").
    bool persona(const QString& cogd, const QString& nomd, const QString& nascita) const
    {
        return persone_.contains(
            chiavePersona(minuscoleSql(ritaglioSql(cogd)), minuscoleSql(ritaglioSql(nomd)), nascita));
    }
    void aggiungi(const QString& cofi, const QString& cogd, const QString& nomd, const QString& nascita)
    {
        if (!cofi.isEmpty())
            codici_.insert(cofi);
        persone_.insert(
            chiavePersona(minuscoleSql(ritaglioSql(cogd)), minuscoleSql(ritaglioSql(nomd)), ritaglioSql(nascita)));
    }

private:
    const Connessione& cn_;
    // The count SQLite changes in a connection when another connection commits into the file.
    IstruzioneSqlite versione04_, versione05_;
    bool letti_ = false;
    qint64 v04_ = 0, v05_ = 0;
    QSet<QString> codici_, persone_;
};

// A statement of the run, prepared at its first use and kept: one that cannot be prepared (a table or column
// missing in an old archive) fails each time it is run, as it would have failed when run.
class Istruzione {
public:
    Istruzione(const Connessione& cn, QString sql) : cn_(cn), sql_(std::move(sql)) {}
    IstruzioneSqlite* operator->() { return &pronta(); }
    IstruzioneSqlite& pronta()
    {
        if (!provata_) {
            provata_ = true;
            errore_ = istruzione_.prepara(cn_, sql_);
        }
        return istruzione_;
    }
    // Runs it; false when it fails or changes no row.
    bool cambia(qint64* righe = nullptr)
    {
        qint64 n = 0;
        const bool ok = pronta().pronta() && istruzione_.esegui(&n) && n >= 1;
        if (righe)
            *righe = n;
        return ok;
    }

private:
    const Connessione& cn_;
    QString sql_;
    IstruzioneSqlite istruzione_;
    bool provata_ = false;
    Esito errore_;
};

// The statements of a worker, in their order, each row within a savepoint of the run's transaction.
class ScritturaPercipienti {
public:
    enum class Esito { Scritto, Annullato, Perso };

    ScritturaPercipienti(const Connessione& cn, TracciatoPercipienti tracciato)
        : cn_(cn), esteso_(tracciato == TracciatoPercipienti::Esteso), salva_(cn, u"SAVEPOINT riga"_s),
          annulla_(cn, u"ROLLBACK TO riga"_s), rilascia_(cn, u"RELEASE riga"_s), anaDP_(cn, sqlAnaDP()),
          codiciDP_(cn, esteso_ ? u"INSERT INTO %1.CodiciDP (CodDipendente, DP126, DP133, DP134, DP148, DP149, DP155, "
                                  "DP122, DP146, DP147) VALUES (?, ?, '6', '0', '1', '1', ?, ?, ?, ?)"_s.arg(A05)
                                : u"INSERT INTO %1.CodiciDP (CodDipendente, DP126, DP133, DP134, DP148, DP149, DP155) "
                                  "VALUES (?, ?, '6', '0', '1', '1', ?)"_s.arg(A05)),
          dateDP_(cn, u"INSERT INTO %1.DateDP (CodDipendente, DP266, DP267) VALUES (?, ?, ?)"_s.arg(A05)),
          numDP01_(cn, u"INSERT INTO %1.NumDP01 (CodDipendente, DP428, DP407, DP468, DP405, DP437) "
                       "VALUES (?, ?, ?, ?, ?, ?)"_s.arg(A05)),
          numDP02_(cn, u"INSERT INTO %1.NumDP02 (CodDipendente, DP474, DP472) VALUES (?, ?, ?)"_s.arg(A05)),
          numDP05_(cn, u"INSERT INTO %1.NumDP05 (CodDipendente, DP998, DP1022, DP1026) VALUES (?, ?, ?, ?)"_s.arg(A05)),
          numDP06_(cn, u"INSERT INTO %1.NumDP06 (CodDipendente, DP1159) VALUES (?, ?)"_s.arg(A05))
    {
        for (int i = 1; i <= 10; ++i) {
            const QString n = u"%1"_s.arg(i, 2, 10, QLatin1Char('0'));
            numDP_.emplace_back(
                std::make_unique<Istruzione>(cn, u"INSERT INTO %1.NumDP%2 (CodDipendente) VALUES (?)"_s.arg(A05, n)));
            varDP_.emplace_back(
                std::make_unique<Istruzione>(cn, u"INSERT INTO %1.VarDP%2 (CodDipendente) VALUES (?)"_s.arg(A07, n)));
        }
    }

    // Writes the worker; Annullato when a statement failed and the row's writes were undone, Perso when the
    // transaction itself ended (SQLite rolls it back by itself after some errors).
    Esito scrivi(const RigaPercipiente& r, long codice, const QString& cofi, const QString& coco, const QString& capd,
                 const Valore& regione, const Valore& aliquota)
    {
        if (!salva_.cambia() && !IstruzioneSqlite::inTransazione(cn_))
            return Esito::Perso;
        if (!salva_->pronta())
            return Esito::Perso;
        if (!inserisciAnaDP(r, codice, cofi, coco, capd))
            return annulla();
        int fallimenti = 0;
        bool perso = false;
        const auto esegui = [&](Istruzione& istruzione) {
            if (!istruzione.cambia()) {
                ++fallimenti;
                perso = perso || !IstruzioneSqlite::inTransazione(cn_);
            }
        };
        const auto codiceDip = static_cast<qint64>(codice);
        codiciDP_->legaIntero(1, codiceDip);
        codiciDP_->legaTesto(2, r.DP126);
        codiciDP_->legaTesto(3, r.DP155);
        if (esteso_) {
            codiciDP_->legaTesto(4, r.DP122);
            codiciDP_->legaTesto(5, r.DP146);
            codiciDP_->legaTesto(6, r.DP147);
        }
        esegui(codiciDP_);
        dateDP_->legaIntero(1, codiceDip);
        dateDP_->legaTesto(2, r.DP266);
        dateDP_->legaTesto(3, esteso_ ? r.DP267 : u""_s);
        esegui(dateDP_);
        // The NumDP rows that get numbers take them in their insert: the row a plain insert and the updates of
        // the system leave, written once (each of these rows has 171 columns).
        const bool conRegione = !regione.toString().trimmed().isEmpty();
        const bool con05 = r.DP998 != 0 || r.DP1022 != 0 || r.DP1026 != 0;
        const bool conAliquota = !aliquota.toString().trimmed().isEmpty();
        for (int i = 1; i <= 10; ++i) {
            Istruzione* num = numDP_[static_cast<std::size_t>(i - 1)].get();
            if (i == 1) {
                num = &numDP01_;
                const double numeri[] = {r.DP428, r.DP407, r.DP468, r.DP405, r.DP437};
                for (int p = 0; p < 5; ++p)
                    numDP01_->legaReale(p + 2, numeri[p]);
            } else if (i == 2 && (conRegione || r.DP472 != 0)) {
                num = &numDP02_;
                numDP02_->legaReale(2, conRegione ? numeroDi(regione) : 0.0);
                numDP02_->legaReale(3, r.DP472);
            } else if (i == 5 && con05) {
                num = &numDP05_;
                numDP05_->legaReale(2, r.DP998);
                numDP05_->legaReale(3, r.DP1022);
                numDP05_->legaReale(4, r.DP1026);
            } else if (i == 6 && conAliquota) {
                num = &numDP06_;
                numDP06_->legaReale(2, numeroDi(aliquota));
            }
            (*num)->legaIntero(1, codiceDip);
            esegui(*num);
            Istruzione& var = *varDP_[static_cast<std::size_t>(i - 1)];
            var->legaIntero(1, codiceDip);
            esegui(var);
        }
        if (perso)
            return Esito::Perso;
        if (fallimenti != 0)
            return annulla();
        return rilascia_->esegui() ? Esito::Scritto : Esito::Perso;
    }

private:
    Esito annulla()
    {
        if (!annulla_->esegui() || !rilascia_->esegui())
            return Esito::Perso;
        return Esito::Annullato;
    }

    // The columns of AnaDP in the layout, the code first and d01 by name.
    QStringList colonneAnaDP() const
    {
        QStringList c{u"CodDipendente"_s, u"cogd"_s, u"nomd"_s, u"cofi"_s, u"cmna"_s, u"pvna"_s,
                      u"indd"_s,          u"cmre"_s, u"pvre"_s, u"capd"_s, u"coco"_s, u"maen"_s};
        if (esteso_)
            c << u"s07"_s << u"nazi"_s << u"nuff"_s << u"d01"_s << u"PVla"_s << u"Cap1"_s << u"CCon"_s;
        else
            c << u"nazi"_s << u"nuff"_s << u"d01"_s << u"Doba"_s << u"Fiba"_s << u"Abib"_s << u"Cabb"_s << u"Nuco"_s
              << u"S26"_s << u"S09"_s;
        c << u"indd31"_s << u"cmre31"_s << u"pvre31"_s << u"capd31"_s << u"coco31"_s;
        return c;
    }
    QString sqlAnaDP() const
    {
        const QStringList c = colonneAnaDP();
        return u"INSERT INTO AnaDP (%1) VALUES (%2)"_s.arg(c.join(u", "_s),
                                                           QStringList(c.size(), u"?"_s).join(u", "_s));
    }

    bool inserisciAnaDP(const RigaPercipiente& r, long codice, const QString& cofi, const QString& coco,
                        const QString& capd)
    {
        IstruzioneSqlite& i = anaDP_.pronta();
        if (!i.pronta())
            return false;
        int p = 1;
        i.legaIntero(p++, codice);
        QList<const QString*> testi{&r.cogd, &r.nomd, &cofi, &r.cmna, &r.pvna, &r.indd,
                                    &r.cmre, &r.pvre, &capd, &coco,   &r.maen};
        if (esteso_)
            testi << &r.s07 << &r.nazi << &r.nuff;
        else
            testi << &r.nazi << &r.nuff;
        for (const QString* t : testi)
            i.legaTesto(p++, *t);
        if (r.d01.presente())
            i.lega(p++, r.d01.variant());
        else
            i.legaNullo(p++);
        testi.clear();
        if (esteso_)
            testi << &r.PVla << &r.Cap1 << &r.CCon;
        else
            testi << &r.Doba << &r.Fiba << &r.Abib << &r.Cabb << &r.Nuco << &r.S26 << &r.S09;
        testi << &r.indd << &r.cmre << &r.pvre << &capd << &coco;
        for (const QString* t : testi)
            i.legaTesto(p++, *t);
        qint64 righe = 0;
        return i.esegui(&righe) && righe == 1;
    }

    const Connessione& cn_;
    bool esteso_;
    Istruzione salva_, annulla_, rilascia_, anaDP_, codiciDP_, dateDP_, numDP01_, numDP02_, numDP05_, numDP06_;
    std::vector<std::unique_ptr<Istruzione>> numDP_, varDP_;   // the plain inserts, 01 to 10
};

// The run's connection: ARC04 of the employer with its ARC05 and ARC07 attached. An archive that cannot be
// opened has shown its box; the rows then fail one by one.
Connessione apriArchivi(int codErog)
{
    Connessione cn = GetADOcn(PercorsoArchivio(codErog, 4), PasswordDatabase());
    if (!cn.aperta())
        return cn;
    for (const auto& [numero, alias] : {std::pair{5, A05}, {7, A07}})
        if (Esito e = cn.attacca(PercorsoArchivio(codErog, numero), alias); !e) {
            MostraErrore(0, e.errore(), PercorsoArchivio(codErog, numero));
            cn.chiudi();
            return cn;
        }
    return cn;
}

// The results kept by a run that did not reach its end. The side file names the rows of a batch before the
// batch commits, so a kill between the two leaves lines whose workers are not there: only a line whose worker
// is in the archive under the row's surname and first name counts. The side file is written again without the
// others, so that it keeps naming only what is committed.
QMap<int, EsitoRecuperato> recuperaEsiti(const QString& percorso, const FoglioPercipienti& foglio,
                                         const Connessione& cn)
{
    const QString lato = PercorsoEsitiInCorso(percorso);
    QMap<int, EsitoRecuperato> esiti = leggiEsitiInCorso(lato);
    if (esiti.isEmpty() || !cn.aperta())
        return esiti;
    IstruzioneSqlite lavoratore;
    if (!lavoratore.prepara(cn, u"SELECT cogd, nomd FROM AnaDP WHERE CodDipendente = ?"_s))
        return esiti;
    bool tolti = false;
    for (auto it = esiti.begin(); it != esiti.end();) {
        const RigaPercipiente r = foglio.leggiRiga(it.key());
        bool presente = false;
        lavoratore.legaIntero(1, it->codice);
        (void)lavoratore.leggi([&] {
            presente = lavoratore.testo(0) == r.cogd && lavoratore.testo(1) == r.nomd;
            return false;
        });
        if (presente) {
            ++it;
        } else {
            it = esiti.erase(it);
            tolti = true;
        }
    }
    if (tolti) {
        QSaveFile f(lato);
        if (f.open(QIODevice::WriteOnly | QIODevice::Text)) {
            for (auto it = esiti.cbegin(); it != esiti.cend(); ++it)
                f.write(lineaEsito(it.key(), it->codice, it->cfValido));
            f.commit();
        }
    }
    return esiti;
}

// The rows of one transaction: each row's writes within a savepoint, the results kept until the batch commits.
class Lotto {
public:
    struct Riga {
        int riga = 0;
        EsitoRigaPercipiente esito;
        // Importato: what the duplicate test learns once the batch commits.
        QString cofi, cogd, nomd, nascita;
    };

    Lotto(const Connessione& cn, ScritturaPercipienti& scrittura, PercipientiNoti& noti, QFile& lato)
        : cn_(cn), scrittura_(scrittura), noti_(noti), lato_(lato)
    {}

    bool aperto() const { return transazione_.has_value(); }
    bool valido() const { return valido_; }
    int righe() const { return static_cast<int>(righe_.size()); }

    // Begins the transaction, taking the archives' write locks now, and reads what the duplicate test needs and
    // the next worker code.
    void apri()
    {
        transazione_.emplace(cn_, TipoTransazione::Immediata);
        valido_ = transazione_->iniziata() && noti_.aggiorna();
        if (!massimo_.pronta())
            (void)massimo_.prepara(cn_, u"SELECT MAX(CodDipendente) FROM AnaDP"_s);
        prossimoCodice_ = 1;
        if (valido_)
            valido_ = massimo_
                          .leggi([&] {
                              prossimoCodice_ = massimo_.nullo(0) ? 1 : static_cast<long>(massimo_.intero(0)) + 1;
                              return false;
                          })
                          .riuscito();
    }

    // One row that needs the archives: refused as already there, written, or failed. A row an earlier run
    // imported (`giaImportata`) whose worker this employer holds is passed over: false, and its cells stay.
    bool aggiungi(const RigaPercipiente& r, bool giaImportata, RicercaComuni& comuni)
    {
        Riga riga;
        riga.riga = r.riga;
        // The tax code stored, checked and compared in one form.
        const QString& cofi = r.cofi;
        // Without a tax code the worker is known by surname, first name and birth date.
        if (valido_ && (cofi.isEmpty() ? noti_.persona(r.cogd, r.nomd, r.DP266) : noti_.codiceFiscale(cofi))) {
            if (giaImportata)
                return false;
            riga.esito.tipo = EsitoRigaPercipiente::Tipo::Esistente;
            righe_.push_back(std::move(riga));
            return true;
        }
        bool annullato = false;
        Valore aliquota, regione;
        const QString coco = comuni.trova(ModoComune::CodiceAliquotaRegione, r.comuneRicerca, r.provinciaRicerca,
                                          QString(), annullato, &aliquota, &regione);
        QString capd = r.capd;
        if (capd.trimmed().isEmpty())
            capd = comuni.trova(ModoComune::PrimoCAP, r.comuneRicerca, r.provinciaRicerca, QString(), annullato);
        // A lookup that finds nothing gives a null text, which would go in as NULL: the columns take "".
        if (capd.isNull())
            capd = u""_s;
        const QString codiceComune = coco.isNull() ? u""_s : coco;
        const bool cfValido = VerificaCodiceFiscale(cofi);

        riga.esito.tipo = EsitoRigaPercipiente::Tipo::Fallito;
        if (valido_) {
            switch (scrittura_.scrivi(r, prossimoCodice_, cofi, codiceComune, capd, regione, aliquota)) {
            case ScritturaPercipienti::Esito::Scritto:
                riga.esito = importato(prossimoCodice_++, cfValido);
                riga.cofi = cofi;
                riga.cogd = r.cogd;
                riga.nomd = r.nomd;
                riga.nascita = r.DP266;
                noti_.aggiungi(cofi, r.cogd, r.nomd, r.DP266);
                break;
            case ScritturaPercipienti::Esito::Annullato: break;
            case ScritturaPercipienti::Esito::Perso: perdi(); break;
            }
        }
        righe_.push_back(std::move(riga));
        return true;
    }

    // Names the batch's workers in the side file, commits, and gives each row its result.
    void chiudi(FoglioPercipienti& foglio, RiepilogoImportazione& riepilogo)
    {
        QByteArray linee;
        for (const Riga& r : righe_)
            if (r.esito.tipo == EsitoRigaPercipiente::Tipo::Importato)
                linee += lineaEsito(r.riga, r.esito.codDipendente, r.esito.codiceFiscaleValido);
        if (valido_ && !linee.isEmpty()) {
            const qint64 prima = lato_.isOpen() ? lato_.size() : 0;
            const bool scritte =
                (lato_.isOpen() || lato_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
                && lato_.write(linee) == linee.size() && lato_.flush();
            if (!scritte || !transazione_->commit()) {
                perdi();
                if (lato_.isOpen())
                    lato_.resize(prima);
            }
        } else if (valido_ && !transazione_->commit()) {
            perdi();
        }
        transazione_.reset();
        for (const Riga& r : righe_) {
            foglio.impostaEsito(r.riga, r.esito);
            if (r.esito.tipo == EsitoRigaPercipiente::Tipo::Importato)
                ++riepilogo.importati;
            else
                ++riepilogo.nonImportati;
        }
        righe_.clear();
    }

private:
    // The transaction is gone: nothing of the batch is written, and the next rows of it fail too.
    void perdi()
    {
        valido_ = false;
        noti_.dimentica();
        for (Riga& r : righe_)
            if (r.esito.tipo == EsitoRigaPercipiente::Tipo::Importato)
                r.esito = EsitoRigaPercipiente{};
        if (transazione_)
            transazione_->rollback();
    }

    const Connessione& cn_;
    ScritturaPercipienti& scrittura_;
    PercipientiNoti& noti_;
    QFile& lato_;
    IstruzioneSqlite massimo_;
    std::optional<Transazione> transazione_;
    bool valido_ = false;
    long prossimoCodice_ = 1;
    std::vector<Riga> righe_;
};

} // namespace

QString PercorsoEsitiInCorso(const QString& percorsoCartella) { return percorsoCartella + u".importazione"_s; }

QString TestoRiepilogoImportazione(const RiepilogoImportazione& r)
{
    QString testo = u"Sono stati analizzati n. %1 records.\rdi cui n. %2 sono stati importati,\r"
                    "e n. %3 non sono stati importati.\r"_s.arg(r.analizzati)
                        .arg(r.importati)
                        .arg(r.nonImportati);
    if (r.giaImportati > 0)
        testo += u"Sono stati saltati n. %1 records già importati in precedenza.\r"_s.arg(r.giaImportati);
    testo += u"\r"_s;
    if (!r.salvataggio)
        return testo + u"Impossibile salvare i risultati sul file:\r"_s + r.percorso;
    if (*r.salvataggio != r.percorso)
        return testo + u"I risultati sono stati salvati sul file:\r"_s + *r.salvataggio;
    return testo + u"I risultati sono stati salvati sul file originale.\r"_s + r.percorso;
}

bool ImportazionePercipienti::ControlliIngresso(const StatoOperazioniArchivi& stato, const QString& percorso,
                                                const QString& titoloFinestra)
{
    if (stato.ElencoErogSel().isEmpty()) {
        Servizi::messaggi().avviso(QString::fromUtf16(NessunErogante), titoloFinestra);
        return false;
    }
    if (stato.ElencoErogSel().size() > 3) {
        Servizi::messaggi().avviso(QString::fromUtf16(TroppiEroganti), titoloFinestra);
        return false;
    }
    if (percorso.trimmed().isEmpty() || !Esiste(percorso)) {
        Servizi::messaggi().avviso(QString::fromUtf16(FileMancante));
        return false;
    }
    return true;
}

std::optional<RiepilogoImportazione> ImportazionePercipienti::Esegui(int codErog, const QString& percorso,
                                                                     ProgressoOperazioni* progresso)
{
    Clessidra clessidra;
    const ImpostazioniImportaPercipienti imp = ImpostazioniImportaPercipienti::leggi();

    // Reading an .xls takes a helper process, which may take a while: the progress window says so meanwhile.
    if (progresso) {
        progresso->impostaBarra(1);
        progresso->statoOperazione(u"Lettura della cartella di lavoro in corso..."_s);
        progresso->mostraAvanzamento(true);
    }
    auto aperto = FoglioPercipienti::apri(percorso, imp);
    if (!aperto) {
        if (progresso)
            progresso->mostraAvanzamento(false);
        Servizi::messaggi().avviso(aperto.descrizione());
        return std::nullopt;
    }
    FoglioPercipienti& foglio = *aperto;
    const int ultima = foglio.ultimaRiga();

    const int righe = std::max(0, ultima - 2);
    RiepilogoImportazione riepilogo;
    riepilogo.percorso = percorso;

    // Held shared from before the first write to the last, as a save holds it: a restore of the employer runs
    // wholly before or after the run.
    auto prese = std::make_unique<PreseEroganti>(
        QList<short>{static_cast<short>(codErog)}, PresaErogante::Modo::Condivisa, PresaErogante::Attesa::Usuale,
        PresaErogante::Interrotto::Rifiutato, PreseEroganti::SeRifiutata::LasciaTutte);
    if (!prese->tutte()) {
        const QString perche = prese->perche(u"importazione non eseguita"_s);
        prese.reset();
        if (progresso)
            progresso->mostraAvanzamento(false);
        Servizi::messaggi().avviso(perche);
        return std::nullopt;
    }
    Connessione cn = apriArchivi(codErog);
    const QMap<int, EsitoRecuperato> recuperati = recuperaEsiti(percorso, foglio, cn);
    ScritturaPercipienti scrittura(cn, foglio.tracciato());
    PercipientiNoti noti(cn);
    RicercaComuni comuni;
    QFile lato(PercorsoEsitiInCorso(percorso));
    Lotto lotto(cn, scrittura, noti, lato);

    if (progresso) {
        progresso->impostaBarra(std::max(1, righe));
        progresso->mostraAvanzamento(true);
    }

    for (int riga = 3; riga <= ultima; ++riga) {
        if (progresso) {
            progresso->statoOperazione(u"Riga %1 di %2"_s.arg(riga - 2).arg(righe));
            progresso->AvanzaBarra();
        }
        if (const auto it = recuperati.constFind(riga); it != recuperati.cend()) {
            // Committed by the run that did not reach its end.
            foglio.impostaEsito(riga, importato(it->codice, it->cfValido));
            ++riepilogo.importati;
            continue;
        }
        // A row with nothing typed in it (only formatted) is no record: not counted, its cells stay as they are.
        if (foglio.rigaVuota(riga))
            continue;
        // A row imported by an earlier run (into this employer or another) is passed over only when this
        // employer holds its worker.
        const bool giaImportata = foglio.codiceImportato(riga) != 0;
        const RigaPercipiente r = foglio.leggiRiga(riga);
        if (r.cognomeONomeMancante) {
            EsitoRigaPercipiente esito;
            esito.tipo = EsitoRigaPercipiente::Tipo::Mancante;
            foglio.impostaEsito(riga, esito);
            ++riepilogo.nonImportati;
            continue;
        }
        if (!lotto.aperto())
            lotto.apri();
        if (!lotto.aggiungi(r, giaImportata, comuni))
            ++riepilogo.giaImportati;
        // A batch whose transaction is gone (or never began) ends at once: the next row tries a new one.
        if (lotto.righe() >= RighePerLotto || !lotto.valido())
            lotto.chiudi(foglio, riepilogo);
    }
    if (lotto.aperto())
        lotto.chiudi(foglio, riepilogo);
    cn.chiudi();
    prese.reset();
    lato.close();
    riepilogo.analizzati = riepilogo.importati + riepilogo.nonImportati;

    riepilogo.salvataggio = foglio.salva();
    if (riepilogo.salvataggio)
        QFile::remove(lato.fileName());
    if (progresso)
        progresso->mostraAvanzamento(false);
    Servizi::messaggi().informazione(TestoRiepilogoImportazione(riepilogo));
    return riepilogo;
}

Esito ImportaPercipientiExcel(ContestoOperazione& contesto)
{
    const QString percorso = contesto.stato.Scelte.percorso[1];
    if (!ImportazionePercipienti::ControlliIngresso(contesto.stato, percorso,
                                                    AssettoPerTipo(ImportaPercipienti)->titolo))
        return {};
    ImportazionePercipienti::Esegui(contesto.stato.ErogSel(0), percorso, &contesto.progresso);
    return {};
}
