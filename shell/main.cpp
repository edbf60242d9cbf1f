#include "Versione.h"
#include "platform/Percorsi.h"

#include <QApplication>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Varnel"));
    QApplication::setApplicationVersion(VersioneProgramma());
    Percorsi::ImpostaCartellaProgramma(Percorsi::RisolviCartellaProgramma(QApplication::arguments()));
    QTextStream(stdout) << TitoloProgramma() << ' ' << VersioneProgramma()
                        << QStringLiteral(": program folder %1\n").arg(Percorsi::CartellaProgramma());
    return 0;
}
