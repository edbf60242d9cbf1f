// Shows the print preview in the main window, to look at it on a desktop or under Xvfb:
//     build/bin/mostra_anteprima [page file]
// Without a page file it shows a sample job of three pages, the second landscape. The program runs on a
// temporary program folder.

#include "printing/Anteprima.h"
#include "printing/LavoroStampa.h"
#include "printing/PrnPrv.h"

#include "platform/Percorsi.h"
#include "shell/Avvio.h"
#include "shell/Programma.h"
#include "shell/frmMain.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

std::optional<DocumentoStampa> Esempio()
{
    if (!InizializzaStampa(-1))
        return std::nullopt;
    for (int pagina = 1; pagina <= 3; ++pagina) {
        IniziaPagina();
        if (pagina == 2)
            ScriviRigaStampa(u"#PRORLandscape"_s);
        else if (pagina == 3)
            ScriviRigaStampa(u"#PRORPortrait"_s);
        PrintInCen(40, 2, u"ANTEPRIMA DI PROVA - PAGINA %1"_s.arg(pagina), u"Arial"_s, 14, 1);
        PrintBox(2, 4, 78, 20);
        for (int riga = 0; riga < 10; ++riga) {
            PrintInSx(3, 5 + riga * 1.5f, u"Riga %1"_s.arg(riga + 1), u"Times New Roman"_s, 10, 0);
            StampaValoriD(1234.5 * (riga + 1), 70, 4 + riga * 1.5f, u"#,##0.00"_s, 10);
        }
        PrintBoxPieno(2, 21, 78, 22, Vb::RGB(200, 220, 255));
        FinePagina();
    }
    return ApriAnteprima();
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Varnel"_s);
    QTemporaryDir cartella;
    Percorsi::ImpostaCartellaProgramma(cartella.path());
    if (Esito e = PreparaCartellaProgramma(cartella.path(), Percorsi::CartellaRisorse()); !e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.descrizione()));
        return 1;
    }
    const auto finestra = AvviaFinestraPrincipale(AnalizzaRigaComando({u"varnel"_s}));
    const QStringList argomenti = QApplication::arguments();
    std::optional<DocumentoStampa> documento;
    if (argomenti.size() > 1) {
        Risultato<DocumentoStampa> letto = DocumentoStampa::Leggi(argomenti.at(1));
        if (!letto) {
            std::fprintf(stderr, "%s\n", qPrintable(letto.descrizione()));
            return 1;
        }
        documento = *letto;
    } else {
        documento = Esempio();
    }
    if (!documento)
        return 1;
    MostraAnteprima(*documento);
    return QApplication::exec();
}
