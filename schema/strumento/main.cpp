// varnel-modelli DIR [--comuni DIR] [--colonne-dedotte FILE]
// Writes every template and shipped database into the program folder DIR and a first data folder DIR/Dati;
// with --colonne-dedotte it also writes the list of inferred columns.

#include "schema/Catalogo.h"
#include "schema/GeneratoreModelli.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QTextStream>

#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList argomenti = app.arguments();
    argomenti.removeFirst();
    QString comuni = GeneratoreModelli::CartellaComuniPredefinita();
    QString dedotte;
    QString cartella;
    for (int i = 0; i < argomenti.size(); ++i) {
        const QString& a = argomenti.at(i);
        if (a == u"--comuni"_s && i + 1 < argomenti.size())
            comuni = argomenti.at(++i);
        else if (a == u"--colonne-dedotte"_s && i + 1 < argomenti.size())
            dedotte = argomenti.at(++i);
        else if (!a.startsWith(u"--"_s) && cartella.isEmpty())
            cartella = a;
    }
    QTextStream err(stderr);
    if (cartella.isEmpty() && dedotte.isEmpty()) {
        err << "uso: varnel-modelli CARTELLA [--comuni CARTELLA] [--colonne-dedotte FILE]\n";
        return 2;
    }
    if (!dedotte.isEmpty()) {
        QFile f(dedotte);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            err << "Impossibile scrivere " << dedotte << "\n";
            return 1;
        }
        f.write(Catalogo::ElencoColonneDedotte().toUtf8());
    }
    if (!cartella.isEmpty()) {
        const Esito esito = GeneratoreModelli::GeneraCartellaProgramma(cartella, comuni);
        if (!esito) {
            err << esito.descrizione() << "\n";
            return 1;
        }
    }
    return 0;
}
