// varnel-xls: reads an old binary workbook (.xls) for the program, in a process of its own. The library that
// reads them trusts the file too much: a damaged workbook may make it read or write outside its buffers, so it
// never runs inside the program. The program starts this helper with a time limit; the helper limits its own
// memory and processor time, and answers on its standard output:
//   varnel-xls nomi FILE        the worksheet names
//   varnel-xls foglio FILE N    the cells of worksheet N (0-based) and its row count
// The answer is a QDataStream (Qt 6.4) that begins with "VXLS1" and a status (0 read, 1 not a readable
// workbook); exit code 0 whenever an answer was written.

#include <QCoreApplication>
#include <QDataStream>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QStringList>

#include <freexl.h>

#include <sys/resource.h>

#include <cstdio>

namespace {

constexpr rlim_t MassimaMemoria = rlim_t(1024) * 1024 * 1024;
constexpr rlim_t MassimoProcessore = 60;   // seconds

void limita()
{
    const rlimit cpu{MassimoProcessore, MassimoProcessore};
    setrlimit(RLIMIT_CPU, &cpu);
#if !defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer reserves far more address space than this for its own shadow: the limit holds only in
    // the builds without it.
    const rlimit memoria{MassimaMemoria, MassimaMemoria};
    setrlimit(RLIMIT_AS, &memoria);
#endif
}

// Cell kinds of the answer.
enum : quint8 { Numero = 1, Testo = 2, Data = 3, DataOra = 4 };

int rispondi(const QByteArray& risposta)
{
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly) || out.write(risposta) != risposta.size() || !out.flush())
        return 3;
    return 0;
}

void inizio(QDataStream& s, quint8 stato)
{
    s.setVersion(QDataStream::Qt_6_4);
    s.writeRawData("VXLS1", 5);
    s << stato;
}

int illeggibile()
{
    QByteArray buffer;
    QDataStream s(&buffer, QIODevice::WriteOnly);
    inizio(s, 1);
    return rispondi(buffer);
}

int nomi(const void* xls)
{
    unsigned int quanti = 0;
    unsigned int protezione = 0;
    if (freexl_get_info(xls, FREEXL_BIFF_SHEET_COUNT, &quanti) != FREEXL_OK
        || freexl_get_info(xls, FREEXL_BIFF_PASSWORD, &protezione) != FREEXL_OK || protezione == FREEXL_BIFF_OBFUSCATED)
        return illeggibile();
    QStringList fogli;
    for (unsigned short i = 0; i < quanti; ++i) {
        const char* nome = nullptr;
        if (freexl_get_worksheet_name(xls, i, &nome) != FREEXL_OK || !nome)
            return illeggibile();
        fogli << QString::fromUtf8(nome);
    }
    QByteArray buffer;
    QDataStream s(&buffer, QIODevice::WriteOnly);
    inizio(s, 0);
    s << fogli;
    return rispondi(buffer);
}

int foglio(const void* xls, unsigned short indice)
{
    unsigned int righe = 0;
    unsigned short colonne = 0;
    if (freexl_select_active_worksheet(xls, indice) != FREEXL_OK
        || freexl_worksheet_dimensions(xls, &righe, &colonne) != FREEXL_OK)
        return illeggibile();
    QByteArray celle;
    QDataStream c(&celle, QIODevice::WriteOnly);
    c.setVersion(QDataStream::Qt_6_4);
    quint32 quante = 0;
    for (unsigned int r = 0; r < righe; ++r) {
        for (unsigned short k = 0; k < colonne; ++k) {
            FreeXL_CellValue cella;
            if (freexl_get_cell_value(xls, r, k, &cella) != FREEXL_OK)
                return illeggibile();
            const auto posto = [&](quint8 tipo) {
                c << quint32(r + 1) << quint16(k + 1) << tipo;
                ++quante;
            };
            switch (cella.type) {
            case FREEXL_CELL_INT:
                posto(Numero);
                c << double(cella.value.int_value);
                break;
            case FREEXL_CELL_DOUBLE:
                posto(Numero);
                c << cella.value.double_value;
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_TIME:
                posto(Testo);
                c << QString::fromUtf8(cella.value.text_value);
                break;
            case FREEXL_CELL_DATE:
                posto(Data);
                c << QString::fromUtf8(cella.value.text_value);
                break;
            case FREEXL_CELL_DATETIME:
                posto(DataOra);
                c << QString::fromUtf8(cella.value.text_value);
                break;
            default: break;
            }
        }
    }
    QByteArray buffer;
    QDataStream s(&buffer, QIODevice::WriteOnly);
    inizio(s, 0);
    s << quint32(righe) << quante;
    s.writeRawData(celle.constData(), int(celle.size()));
    return rispondi(buffer);
}

} // namespace

int main(int argc, char* argv[])
{
    limita();
    QCoreApplication app(argc, argv);
    const QStringList argomenti = QCoreApplication::arguments();
    if (argomenti.size() < 3
        || (argomenti.at(1) != QStringLiteral("nomi") && argomenti.at(1) != QStringLiteral("foglio"))) {
        std::fputs("uso: varnel-xls nomi FILE | varnel-xls foglio FILE N\n", stderr);
        return 2;
    }
    const void* xls = nullptr;
    if (freexl_open(QFile::encodeName(argomenti.at(2)).constData(), &xls) != FREEXL_OK) {
        if (xls)
            freexl_close(xls);
        return illeggibile();
    }
    int esito = 0;
    if (argomenti.at(1) == QStringLiteral("nomi")) {
        esito = nomi(xls);
    } else {
        bool ok = false;
        const uint indice = argomenti.value(3).toUInt(&ok);
        esito = ok && indice <= 0xffff ? foglio(xls, static_cast<unsigned short>(indice)) : illeggibile();
    }
    freexl_close(xls);
    return esito;
}
