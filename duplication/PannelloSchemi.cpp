/*
 * Builds the two schema frames inside the window's group boxes frDuplAuto(0) and frDuplAuto(1) and
 * handles their combos and buttons. Each window has one such object, found again by its object
 * name. Frame 0 saves or deletes a schema in cnARC04, taking the ticks from the duplication panel
 * and the ranges from the window's `Limiti`. Frame 1 shows a chosen schema's texts and opens its
 * attachment. After a save or delete both lists are reloaded and the duplication panel's
 * cmdTutto_Click(1) runs. Database errors are reported in a message naming the procedure.
 */
#include "duplication/PannelloSchemi.h"

#include "backup/KovFrmDuplica.h"
#include "data/Database.h"
#include "data/Registro.h"
#include "duplication/PannelloDuplicazione.h"
#include "duplication/SchemiDuplicazione.h"
#include "platform/Percorsi.h"
#include "platform/Servizi.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;
using namespace Duplicazione;

namespace {

// Object names in the form used by findChild, e.g. nome("cmbAuto", 1) gives "cmbAuto(1)".
QString nome(const QString& controllo, int indice) { return u"%1(%2)"_s.arg(controllo).arg(indice); }

// The message carries the error number and the SQLite description of the error.
void erroreProcedura(const QString& procedura, const Errore& e)
{
    Servizi::messaggi().semplice(
        u"Error %1 (%2) in procedure %3 of Form KovFrmDuplica"_s.arg(e.numero).arg(
            TestoErroreSqlite(e, FormaErrore::Descrizione), procedura));
}

} // namespace

PannelloSchemi* PannelloSchemi::di(KovFrmDuplica& finestra)
{
    // Only direct children are searched, matching the object name the constructor sets, so a
    // second call returns the same object.
    if (auto* p = finestra.findChild<PannelloSchemi*>(u"PannelloSchemi"_s, Qt::FindDirectChildrenOnly))
        return p;
    // The window becomes the parent, so Qt deletes the panel with it.
    return new PannelloSchemi(finestra);
}

PannelloSchemi::PannelloSchemi(KovFrmDuplica& finestra) : QObject(&finestra), finestra_(finestra)
{
    setObjectName(u"PannelloSchemi"_s);
    // Expects frDuplAuto(0) and frDuplAuto(1) to exist already, each with a box layout to which
    // the form is appended.
    for (int k = 0; k < 2; ++k) {
        auto* frame = finestra.findChild<QGroupBox*>(nome(u"frDuplAuto"_s, k));
        auto* form = new QFormLayout;
        qobject_cast<QBoxLayout*>(frame->layout())->addLayout(form);
        cmbAuto[k] = new QComboBox(frame);
        cmbAuto[k]->setObjectName(nome(u"cmbAuto"_s, k));
        // Only the creation combo is editable, so a new version name can be typed. NoInsert keeps
        // typed text out of the list.
        cmbAuto[k]->setEditable(k == 0);
        cmbAuto[k]->setInsertPolicy(QComboBox::NoInsert);
        connect(cmbAuto[k], &QComboBox::activated, this, [this, k] { cmbAuto_Click(k); });
        form->addRow(u"Versione"_s, cmbAuto[k]);
        // The text boxes are indexed per frame: frame 0 uses 1 (attachment) and 2 (description),
        // frame 1 uses 3 and 4.
        const int descrizione = 2 * k + 2, allegato = 2 * k + 1;
        for (int t : {descrizione, allegato}) {
            txtAuto[t] = new QLineEdit(frame);
            txtAuto[t]->setObjectName(nome(u"txtAuto"_s, t));
            form->addRow(t == descrizione ? u"Descrizione"_s : u"Allegato"_s, txtAuto[t]);
        }
        txtAuto[descrizione]->setReadOnly(k == 1);
        txtAuto[allegato]->setReadOnly(k == 1);
        auto* pulsanti = new QHBoxLayout;
        form->addRow(pulsanti);
        const QList<QPair<int, QString>> elenco =
            k == 0 ? QList<QPair<int, QString>>{{0, u"Salva schema"_s}, {1, u"Elimina schema"_s}}
                   : QList<QPair<int, QString>>{{2, u"Vedi allegato"_s}};
        for (const auto& [i, testo] : elenco) {
            cmdAuto[i] = new QPushButton(testo, frame);
            cmdAuto[i]->setObjectName(nome(u"cmdAuto"_s, i));
            connect(cmdAuto[i], &QPushButton::clicked, this, [this, i] { cmdAuto_Click(i); });
            pulsanti->addWidget(cmdAuto[i]);
        }
    }
    // "Vedi allegato" stays disabled until cmbAuto_Click(1) picks a schema whose attachment is not
    // blank.
    cmdAuto[2]->setEnabled(false);
}

QString PannelloSchemi::schemaScelto() const { return NomeSchema(cmbAuto[1]->currentText()); }

void PannelloSchemi::cmbAuto_Click(int Index)
{
    // A schema that does not exist reads as an empty optional and clears both text boxes of that
    // frame.
    const Risultato<std::optional<TestiSchema>> testi = LeggiSchema(cnARC04, NomeSchema(cmbAuto[Index]->currentText()));
    if (!testi) {
        erroreProcedura(u"cmbAuto_Click"_s, testi.esito().errore());
        return;
    }
    txtAuto[2 * Index + 1]->setText(*testi ? (*testi)->allegato : QString());
    txtAuto[2 * Index + 2]->setText(*testi ? (*testi)->descrizione : QString());
    if (Index == 1)
        cmdAuto[2]->setEnabled(!txtAuto[3]->text().trimmed().isEmpty());
}

void PannelloSchemi::cmdAuto_Click(int Index)
{
    // Button 2 resolves the attachment named in txtAuto[3] under the program folder. When the
    // attachment cannot be resolved, the warning shows the path Duplicazioni/<name>.pdf.
    if (Index == 2) {
        const QString allegato = txtAuto[3]->text().trimmed();
        const QString documento = DocumentoAllegato(Percorsi::CartellaProgramma(), allegato);
        if (documento.isEmpty() || !QFileInfo::exists(documento)) {
            const QString mostrato =
                QDir(Percorsi::CartellaProgramma()).filePath(u"Duplicazioni/"_s + allegato + u".pdf"_s);
            Servizi::messaggi().avviso(u"Il file "_s + QDir::toNativeSeparators(mostrato) + u" non esiste!"_s);
        } else if (!ApriConProgrammaAssociato(documento)) {
            Servizi::messaggi().mostra({u"Applicazione non trovata o non istallata correttamente!\nAcrobat Reader"_s,
                                        {},
                                        Servizi::Pulsanti::Ok,
                                        Servizi::Icona::Critico});
        }
        return;
    }
    // Both save and delete take the version from the editable combo, normalised by NomeSchema. A
    // blank version stops before any database access.
    const QString versione = NomeSchema(cmbAuto[0]->currentText());
    if (versione.isEmpty()) {
        Servizi::messaggi().avviso(u"Specificare una versione!"_s);
        return;
    }
    if (Index == 0) {
        // SalvaSchema returns the tables it left out, and RigaNonSalvate turns them into an extra
        // line of the confirmation.
        const Risultato<QList<int>> escluse =
            SalvaSchema(cnARC04, versione, txtAuto[1]->text(), txtAuto[2]->text(),
                        PannelloDuplicazione::di(finestra_)->scelta(), finestra_.stato().Limiti);
        if (!escluse) {
            erroreProcedura(u"cmdAuto_Click"_s, escluse.esito().errore());
            return;
        }
        QString testo = u"Schema salvato!"_s;
        if (const QString riga = RigaNonSalvate(*escluse); !riga.isEmpty())
            testo += u"\n"_s + riga;
        Servizi::messaggi().informazione(testo);
        RicaricaSchemi();
        return;
    }
    if (Index == 1) {
        const Risultato<int> id = IdSchema(cnARC04, versione);
        if (!id) {
            erroreProcedura(u"cmdAuto_Click"_s, id.esito().errore());
            return;
        }
        // IdSchema returns 0 when no schema has this version.
        if (*id == 0) {
            Servizi::messaggi().avviso(u"Non esiste nessuno schema con questa versione!"_s);
            return;
        }
        if (!Servizi::messaggi().domandaSiNo(u"Si desidera veramente eliminare lo schema "_s + versione + u"?"_s))
            return;
        if (const Esito e = EliminaSchema(cnARC04, *id); !e) {
            erroreProcedura(u"cmdAuto_Click"_s, e.errore());
            return;
        }
        Servizi::messaggi().informazione(u"Schema eliminato!"_s);
        RicaricaSchemi();
    }
}

void PannelloSchemi::CaricaSchemi()
{
    // Both combos are emptied first, so after a read error they stay empty.
    for (QComboBox* c : cmbAuto)
        c->clear();
    const Risultato<QStringList> nomi = ElencoSchemi(cnARC04);
    if (!nomi) {
        erroreProcedura(u"CaricaSchemi"_s, nomi.esito().errore());
        return;
    }
    for (QComboBox* c : cmbAuto) {
        c->addItems(*nomi);
        // No item is selected and the edit text is cleared, so no schema appears chosen until the
        // user picks one.
        c->setCurrentIndex(-1);
        c->setEditText({});
    }
}

void PannelloSchemi::RicaricaSchemi()
{
    // Only the creation frame's texts are cleared. The execution frame keeps its texts until the
    // next cmbAuto_Click(1).
    txtAuto[1]->clear();
    txtAuto[2]->clear();
    CaricaSchemi();
    PannelloDuplicazione::di(finestra_)->cmdTutto_Click(1);
}
