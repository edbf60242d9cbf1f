#include "backup/CartelleAnno.h"

#include "data/Database.h"
#include "data/FileSicuri.h"
#include "data/MarcaArchivio.h"
#include "data/PresaErogante.h"
#include "data/Utilita.h"
#include "platform/IdentitaFile.h"
#include "platform/PermessiCondivisi.h"
#include "platform/PuntiControllo.h"
#include "platform/Servizi.h"
#include "platform/Vb.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace CartelleAnno {

namespace {

constexpr double MegaByte = 1024.0 * 1024.0;

QString senzaSeparatoreFinale(QString percorso)
{
    while (percorso.size() > 1 && (percorso.endsWith(u'/') || percorso.endsWith(u'\\')))
        percorso.chop(1);
    return percorso;
}

// The same folder whatever its spelling (separators, "..", links, a bind mount).
bool stessaCartella(const QString& a, const QString& b)
{
    return StessoFile(senzaSeparatoreFinale(a), senzaSeparatoreFinale(b));
}

// The employer a file belongs to: its first three characters as a number, nullopt when they are not digits.
std::optional<int> ErogenteDelFile(const QString& nome)
{
    if (nome.size() < 3)
        return std::nullopt;
    for (int i = 0; i < 3; ++i)
        if (nome.at(i) < u'0' || nome.at(i) > u'9')
            return std::nullopt;
    return nome.left(3).toInt();
}

// The employers of a data folder, by their files and by their marks, in ascending order.
QList<int> ErogantiDellaCartella(const QString& cartella)
{
    static const QRegularExpression segno(u"^\\.Erogante-(\\d{3})\\.lck$"_s);
    QList<int> codici;
    for (const QString& nome : QDir(cartella).entryList(QDir::Files | QDir::Hidden)) {
        std::optional<int> codice = ErogenteDelFile(nome);
        if (const auto m = segno.match(nome); m.hasMatch())
            codice = m.captured(1).toInt();
        if (codice && *codice >= 1 && *codice <= 999 && !codici.contains(*codice))
            codici << *codice;
    }
    std::sort(codici.begin(), codici.end());
    return codici;
}

// A file of the folder named without regard to case, "" when none.
QString FileNellaCartella(const QString& cartella, const QString& nome)
{
    const QStringList trovati = QDir(cartella).entryList({nome}, QDir::Files);
    return trovati.isEmpty() ? QString() : QDir(cartella).filePath(trovati.first());
}

// One file written beside its place, put there at the end.
struct Posa {
    QString temporaneo, finale, precedente;
    bool posato = false;
    bool spostatoPrecedente = false;
};

void Ripristina(std::vector<Posa>& pose)
{
    for (auto it = pose.rbegin(); it != pose.rend(); ++it) {
        if (it->posato)
            QFile::remove(it->finale);
        if (it->spostatoPrecedente)
            QFile::rename(it->precedente, it->finale);
        QFile::remove(it->temporaneo);
    }
}

} // namespace

QString ParametriCartella::necessarioMB() const { return Vb::Format(necessario / MegaByte, u"#,###.00"_s); }
QString ParametriCartella::liberoMB() const { return Vb::Format(libero / MegaByte, u"#,###.00"_s); }

QString PropostaNuovoAnno(const QString& dirDati)
{
    const QString anno = QString::number(Vb::Val(dirDati.right(4)) + 1, 'f', 0);
    return dirDati.left(std::max<qsizetype>(0, dirDati.size() - 4)) + anno;
}

double SpazioLiberoDestinazione(const QString& cartella)
{
    QString c = senzaSeparatoreFinale(cartella.trimmed());
    if (c.isEmpty())
        return 0;
    QFileInfo info(c);
    while (!info.exists()) {
        const QString padre = info.absolutePath();
        if (padre == info.absoluteFilePath())
            return 0;
        info = QFileInfo(padre);
    }
    return CheckFreeSpace(info.isDir() ? info.absoluteFilePath() : info.absolutePath());
}

ParametriCartella CalcolaParametri(int tipo, const QString& dirDati, int utente, const QString& voceMese)
{
    ParametriCartella p;
    p.utente = QString::number(utente);
    p.origine = dirDati;
    if (tipo == NuovoAnno)
        p.proposta = PropostaNuovoAnno(dirDati);
    else if (!voceMese.trimmed().isEmpty())
        p.proposta = CartellaElaborazione(dirDati, voceMese.trimmed());
    const QDir cartella(dirDati);
    // Every name, whatever stands at it: something that is no file there is named by the copy, never left out.
    p.file = cartella.entryList({u"*.mdb"_s}, QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot,
                                QDir::Name | QDir::IgnoreCase);
    for (const QString& nome : std::as_const(p.file))
        p.necessario += static_cast<double>(QFileInfo(cartella.filePath(nome)).size());
    p.libero = SpazioLiberoDestinazione(p.proposta.isEmpty() ? dirDati : p.proposta);
    return p;
}

QStringList SottoCartelleBackup(int anno)
{
    QStringList nomi;
    for (int mese = 1; mese <= 12; ++mese)
        nomi << Vb::Format(static_cast<double>(mese), u"00"_s) + u'-' + Vb::Format(QDate(anno, mese, 1), u"mmmm"_s);
    nomi << u"13-Tredicesima"_s << u"14-Quattordicesima"_s << u"Storico annuale"_s;
    return nomi;
}

bool CreaNuovaCartella(StatoOperazioniArchivi& stato, ProgressoOperazioni& progresso, const QString& nuovaScelta,
                       bool nuovoAnno, QStringList* danneggiati)
{
    auto& messaggi = Servizi::messaggi();
    progresso.statoOperazione(u"Copia files in corso..."_s);
    const QString origine = stato.CartellaOrigine;
    const QString nuova = senzaSeparatoreFinale(nuovaScelta.trimmed());
    const QString nonValida = u"Impossibile creare la cartella o cartella di destinazione non valida."_s;

    // Employer 1 always goes: a data folder needs its archives. No choice copies everyone.
    std::array<bool, 1000> scelti{};
    if (!stato.ElencoErogSel().isEmpty()) {
        scelti[1] = true;
        for (int i = 0; i < stato.NumeroErogSel(); ++i)
            if (const int codice = stato.ErogSel(i); codice >= 1 && codice <= 999)
                scelti[static_cast<size_t>(codice)] = true;
    } else {
        scelti.fill(true);
        scelti[0] = false;
    }

    // Copying the data folder onto itself would replace the live files and prune the live employers.
    if (nuova.isEmpty() || stessaCartella(nuova, origine)) {
        messaggi.avviso(nonValida);
        return false;
    }

    const bool esisteva = QFileInfo(nuova).exists();
    if (esisteva) {
        const auto risposta = messaggi.mostra({u"La cartella di destinazione esiste già!\nI files in essa contenuti "
                                               "verranno sovrascritti.\nSi desidera proseguire ugualmente?"_s,
                                               {},
                                               Servizi::Pulsanti::SiNo,
                                               Servizi::Icona::Domanda,
                                               Servizi::Risposta::No});
        if (risposta != Servizi::Risposta::Si)
            return false;
    }
    // Every employer copied (employer 1 always) is held shared from before the first copy to the last, the
    // employers database's included: a restore of one of them runs wholly before or wholly after, so that the new
    // folder never has half of it. One that cannot be had refuses the whole operation before anything is made.
    std::optional<PreseEroganti> origini;
    {
        QList<short> codici{1};
        for (const QString& nome : std::as_const(stato.ListaFile))
            if (const std::optional<int> erogante = ErogenteDelFile(nome);
                erogante && *erogante >= 1 && *erogante <= 999 && scelti[static_cast<size_t>(*erogante)]
                && !codici.contains(static_cast<short>(*erogante)))
                codici << static_cast<short>(*erogante);
        origini.emplace(codici, PresaErogante::Modo::Condivisa, PresaErogante::Attesa::Usuale,
                        PresaErogante::Interrotto::Rifiutato, PreseEroganti::SeRifiutata::LasciaTutte, origine);
        if (!origini->tutte()) {
            const QString perche = origini->perche(u"creazione della nuova cartella non eseguita"_s);
            origini.reset();
            messaggi.avviso(perche);
            return false;
        }
    }

    if (!QFileInfo(nuova).isDir() && !CreaCartellaSeManca(nuova)) {
        origini.reset();
        messaggi.avviso(nonValida
                        + u"\nCartella %1: %2."_s.arg(QDir::toNativeSeparators(nuova),
                                                      PermessiCondivisi::CausaCartellaNonCreata(nuova)));
        return false;
    }
    const QDir destinazione(nuova);

    int fallimenti = 0;
    std::vector<Posa> pose;
    QStringList cartelleFatte;
    const auto annulla = [&] {
        Ripristina(pose);
        for (auto it = cartelleFatte.crbegin(); it != cartelleFatte.crend(); ++it)
            QDir().rmdir(*it);
        if (!esisteva)
            EliminaFile(nuova, true);
    };

    for (const QString& nome : std::as_const(stato.ListaFile)) {
        const std::optional<int> erogante = ErogenteDelFile(nome);
        if (erogante && (*erogante < 1 || *erogante > 999)) {
            annulla();
            origini.reset();
            MostraErrore(0, Errore{9, u"Indice non incluso nell'intervallo"_s},
                         u"CreaNuovaCartella of KovFrmDuplica"_s);
            return false;
        }
        if (!erogante || scelti[static_cast<size_t>(*erogante)]) {
            Posa posa;
            posa.finale = destinazione.filePath(nome);
            posa.temporaneo = posa.finale + u".nuovo~"_s;
            posa.precedente = posa.finale + u".prec~"_s;
            QFile::remove(posa.temporaneo);
            // A database in use is copied through SQLite, which reads it consistently; the copy is checked. An
            // employer's archive that cannot be read whole is named in the words of its file, with its ways out.
            const QString sorgente = QDir(origine).filePath(nome);
            if (QFileInfo(posa.finale).isDir()) {
                ++fallimenti;
            } else if (const QString perche = PermessiCondivisi::TestoFileInutilizzabile(sorgente); !perche.isEmpty()) {
                ++fallimenti;
                if (danneggiati)
                    danneggiati->append(perche);
            } else if (const Esito copia = CompattaIn(sorgente, posa.temporaneo, posa.finale); copia) {
                pose.push_back(posa);
                // The new folder's attendance archives go on apart from the ones left: lines of their own, marked
                // before they are put in place.
                if (ArchivioConMarca(posa.finale))
                    if (const Risultato<quint32> marca = ScriviNuovaMarca(posa.temporaneo); !marca) {
                        ++fallimenti;
                        if (danneggiati)
                            danneggiati->append(TestoErroreSqlite(marca.esito().errore(), FormaErrore::Descrizione));
                    }
            } else {
                ++fallimenti;
                if (danneggiati && erogante && ErroreArchivioDanneggiato(copia.errore()))
                    danneggiati->append(DannoArchivio(copia.errore(), sorgente).descrizione);
            }
            PuntiControllo::Passa(u"CreaNuovaCartella:copiato"_s);
        }
        progresso.AvanzaBarra();
    }
    origini.reset();

    const auto copiato = [&](const QString& nome) -> const Posa* {
        for (const Posa& p : pose)
            if (QFileInfo(p.finale).fileName().compare(nome, Qt::CaseInsensitive) == 0)
                return &p;
        return nullptr;
    };

    // The new employers database keeps only the employers whose archives were copied.
    if (fallimenti == 0 && !stato.ElencoErogSel().isEmpty()) {
        QVariantList tenuti;
        for (int codice = 1; codice <= 999; ++codice)
            if (scelti[static_cast<size_t>(codice)])
                tenuti << codice;
        const Posa* erog = copiato(u"ArchErog.mdb"_s);
        Connessione cn = erog ? ApriConnessione(erog->temporaneo) : Connessione();
        QString segnaposti;
        for (qsizetype i = 0; i < tenuti.size(); ++i)
            segnaposti += i ? u",?"_s : u"?"_s;
        if (!cn.aperta()
            || !cn.esegui(
                u"DELETE FROM AnaErog WHERE Codice BETWEEN 1 AND 999 AND Codice NOT IN (%1)"_s.arg(segnaposti), tenuti))
            ++fallimenti;
        cn.chiudi();
    }

    // A new year's folder must be a data folder the program can start on.
    if (fallimenti == 0 && nuovoAnno)
        for (const auto* richiesto :
             {u"ArchErog.mdb", u"ArchSet.mdb", u"001ARC04.mdb", u"001ARC05.mdb", u"001ARC07.mdb"}) {
            const QString nome = QString::fromUtf16(richiesto);
            if (!copiato(nome) && FileNellaCartella(nuova, nome).isEmpty())
                ++fallimenti;
        }

    if (fallimenti == 0 && stato.Scelte.sottocartelle) {
        progresso.statoOperazione(u"Creazione delle sotto-cartelle"_s);
        for (const QString& sotto : SottoCartelleBackup(Servizi::orologio().oggi().year())) {
            const QString percorso = destinazione.filePath(sotto);
            const bool cEra = QFileInfo(percorso).isDir();
            if (!CreaCartellaSeManca(percorso)) {
                messaggi.avviso(nonValida
                                + u"\nCartella %1: %2."_s.arg(QDir::toNativeSeparators(percorso),
                                                              PermessiCondivisi::CausaCartellaNonCreata(percorso)));
                ++fallimenti;
                break;
            } else if (!cEra)
                cartelleFatte << percorso;
        }
    }

    // A folder other clerks may work in keeps their archives: every employer of it (by its files or its mark) is
    // held exclusive while the files go in, so that nothing is replaced under a program that has one open and
    // none opens one meanwhile.
    std::optional<PreseEroganti> segni;
    QString rifiuto;
    if (fallimenti == 0 && esisteva) {
        QList<short> codici;
        for (const int codice : ErogantiDellaCartella(nuova))
            codici << static_cast<short>(codice);
        segni.emplace(codici, PresaErogante::Modo::Esclusiva, PresaErogante::Attesa::Usuale,
                      PresaErogante::Interrotto::Rifiutato, PreseEroganti::SeRifiutata::LasciaTutte, nuova);
        if (!segni->tutte()) {
            rifiuto = segni->perche(u"copia nella cartella %1 non eseguita"_s.arg(QDir::toNativeSeparators(nuova)));
            ++fallimenti;
        }
    }

    // Every file in place, or none.
    if (fallimenti == 0)
        for (Posa& p : pose) {
            if (QFileInfo::exists(p.finale)) {
                QFile::remove(p.precedente);
                if (!QFile::rename(p.finale, p.precedente)) {
                    ++fallimenti;
                    break;
                }
                p.spostatoPrecedente = true;
            }
            if (!QFile::rename(p.temporaneo, p.finale)) {
                ++fallimenti;
                break;
            }
            p.posato = true;
        }

    if (fallimenti > 0) {
        annulla();
        segni.reset();
        if (!rifiuto.isEmpty())
            messaggi.avviso(rifiuto);
        return false;
    }
    for (const Posa& p : pose)
        if (p.spostatoPrecedente)
            QFile::remove(p.precedente);
    return true;
}

Esito CreaNuovoAnno(ContestoOperazione& contesto)
{
    StatoOperazioniArchivi& stato = contesto.stato;
    ProgressoOperazioni& progresso = contesto.progresso;
    auto& messaggi = Servizi::messaggi();
    const QString titolo = AssettoPerTipo(NuovoAnno)->titolo;

    // A data folder whose employers database cannot be read gives no new folder: why, before anything is asked.
    if (AvvisaArchivioErogantiNonLeggibile(QDir(stato.CartellaOrigine).filePath(u"ArchErog.mdb"_s)))
        return {};
    if (!messaggi.domandaSiNo(u"Si desidera veramente eseguire la creazione della nuova cartella?\nI file esistenti "
                              "nella cartella, ove questa sia esistente, \nverranno sovrascritti."_s))
        return {};

    progresso.mostraAvanzamento(true);
    progresso.impostaBarra(static_cast<int>(stato.ListaFile.size()));
    const QString nuova = senzaSeparatoreFinale(stato.Scelte.percorso[3].trimmed());
    QStringList danneggiati;
    const bool riuscita = CreaNuovaCartella(stato, progresso, nuova, true, &danneggiati);
    progresso.impostaValoreBarra(0);
    progresso.mostraAvanzamento(false);
    if (!riuscita) {
        messaggi.mostra({QStringList(QStringList{u"Errori durante la copia o copia non eseguita!"_s} + danneggiati)
                             .join(u'\n'),
                         titolo, Servizi::Pulsanti::Ok, Servizi::Icona::Informazione});
        return {};
    }

    const auto fallita = [&](const Esito& e) {
        messaggi.semplice(u"Error %1 (%2) in procedure CreaNuovoAnno of Form KovFrmDuplica"_s.arg(e.errore().numero)
                              .arg(TestoErroreSqlite(e.errore(), FormaErrore::Descrizione)));
        return Esito();
    };
    if (const Esito e =
            cnSetup.esegui(u"UPDATE Opzioni SET DirDati = ? WHERE IDUtente = ?"_s, {nuova, stato.NumUtente});
        !e)
        return fallita(e);
    DirDati = nuova;
    DirDatiDefault = false;
    ApriConnessioneErog(0);
    ApriConnessioneErog(-1);

    const auto risposta = messaggi.mostra(
        {u"Operazioni eseguite.\nAttenzione: la cartella di lavoro corrente è: %1\nSi desidera eseguire "
         "l'azzeramento dei dati dell'anno precedente?"_s.arg(DirDati),
         titolo, Servizi::Pulsanti::SiNo, Servizi::Icona::Informazione});
    if (risposta == Servizi::Risposta::Si)
        stato.TipoSuccessivo = AzzeramentoAnno;
    return {};
}

Esito CreaCartellaMese(ContestoOperazione& contesto)
{
    StatoOperazioniArchivi& stato = contesto.stato;
    ProgressoOperazioni& progresso = contesto.progresso;
    auto& messaggi = Servizi::messaggi();
    const QString titolo = AssettoPerTipo(CartellaMese)->titolo;

    if (stato.Scelte.meseCartella.trimmed().isEmpty()) {
        messaggi.avviso(u"Specificare la mensilità!"_s);
        return {};
    }
    if (AvvisaArchivioErogantiNonLeggibile(QDir(stato.CartellaOrigine).filePath(u"ArchErog.mdb"_s)))
        return {};
    if (!messaggi.domandaSiNo(u"Si desidera veramente eseguire la creazione della nuova cartella?"_s))
        return {};

    progresso.mostraAvanzamento(true);
    progresso.impostaBarra(static_cast<int>(stato.ListaFile.size()));
    // A month folder never gets the backup subfolders.
    stato.Scelte.sottocartelle = false;
    QStringList danneggiati;
    const bool riuscita = CreaNuovaCartella(stato, progresso, stato.Scelte.percorso[3], false, &danneggiati);
    progresso.impostaValoreBarra(0);
    progresso.mostraAvanzamento(false);
    if (riuscita)
        messaggi.informazione(u"Operazioni eseguite."_s, titolo);
    else
        messaggi.avviso(QStringList(QStringList{u"Operazioni non eseguite correttamente!"_s} + danneggiati).join(u'\n'),
                        titolo);
    return {};
}

} // namespace CartelleAnno
