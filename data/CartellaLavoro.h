#pragma once

// Workbooks read and answered into without Excel. The one .xlsx reader of the program (libzip and
// QXmlStreamReader) and the reader of the older binary .xls (libfreexl, run in the helper varnel-xls beside the
// program, a process of its own with limits on time and memory), with the writing of result cells back into an
// .xlsx and, for an .xls, into a new .xlsx beside it.
//
// Workbooks come from outside: a file that is not a valid package or workbook, a part larger than
// `MassimoParte` once uncompressed, or XML with a document type declaration is refused, never trusted.

#include "platform/Esito.h"
#include "platform/Valore.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// A cell address, 1-based: row 1 and column 1 are A1.
struct IndirizzoCella {
    int riga = 0;
    int colonna = 0;
};

// "A" -> 1, "AB" -> 28; 0 for anything else.
int NumeroColonna(const QString& lettere);
// 1 -> "A", 28 -> "AB".
QString LettereColonna(int colonna);

struct CellaRisultato;

// One worksheet as read: its cells' values (Empty for a cell without value) and its last used row.
class FoglioLetto {
public:
    QString nome;

    // Numbers as double, texts as QString, booleans as bool, cells shown as dates as QDate (QDateTime with a
    // time of day). A missing cell is Empty.
    Valore valore(int riga, int colonna) const;
    void imposta(int riga, int colonna, const Valore& valore);
    // Every cell with a value, as row and column.
    QList<IndirizzoCella> celle() const;

    // The row of the sheet's last used cell as Excel reports it: for an .xlsx the larger of the end row of
    // `<dimension ref>` and the highest row holding a `<c>` element (with a value or only a style); for an .xls
    // the library's row count. 0 for an empty sheet.
    int ultimaRiga = 0;

private:
    static quint64 chiave(int riga, int colonna) { return (quint64(quint32(riga)) << 32) | quint32(colonna); }
    QHash<quint64, Valore> celle_;
};

class CartellaLavoro {
public:
    enum class Formato { Xlsx, Xls };

    // The largest part of a package read or rewritten, uncompressed.
    static constexpr qint64 MassimoParte = 64LL * 1024 * 1024;
    // The error number of a finished workbook that could not take the place of the file (the file in use, a
    // folder of that name, no rights): the caller may ask the user to free it and try again.
    static constexpr long ErroreSostituzione = 75;
    // The error number of an .xls the helper could not read (missing, crashed, over its time, answering
    // nonsense): the description says why; the workbook itself was not judged.
    static constexpr long ErroreLettoreXls = 57;

    // Opens the workbook at `percorso`, recognised by its content (a zip package or an OLE2 .xls), and reads
    // its worksheet names in order. Fails on a file that is neither or is not a valid workbook; an .xls the
    // helper could not read (missing, crashed, past its limits, answering nonsense) gives `ErroreLettoreXls`,
    // "Impossibile leggere la cartella di lavoro '...': " and why. While the helper runs, events other than
    // the user's input are handled.
    static Risultato<std::shared_ptr<CartellaLavoro>> apri(const QString& percorso);

    ~CartellaLavoro();

    // The .xls helper and the time it is given (the tests'); an empty program: varnel-xls beside this one, 60 s.
    static void impostaLettoreXls(const QString& programma, int millisecondi = 0);

    Formato formato() const { return formato_; }
    const QString& percorso() const { return percorso_; }
    // The worksheet names in workbook order (chart sheets are not worksheets).
    const QStringList& fogli() const { return fogli_; }
    // Reads the worksheet at `indice` (0-based).
    Risultato<FoglioLetto> leggiFoglio(int indice) const;

private:
    friend Esito ScriviCelleXlsx(const QString&, const QString&, const QList<CellaRisultato>&);
    CartellaLavoro() = default;
    struct Xlsx;
    Formato formato_ = Formato::Xlsx;
    QString percorso_;
    QStringList fogli_;
    std::unique_ptr<Xlsx> xlsx_;
};

// One cell to write back. A value that is Empty or Null empties the cell; a text goes in as an inline string,
// a number as a number. `allineaSinistra` also gives the cell its current format with left alignment and no wrap.
struct CellaRisultato {
    int riga = 0;
    int colonna = 0;
    Valore valore;
    bool allineaSinistra = false;
};

// Writes `celle` into the worksheet `nomeFoglio` of the .xlsx at `percorso` (a cell named twice gets its last
// value). Only that sheet's part and, when a cell gets the left alignment, the styles part change; every other
// entry of the package is copied as it is.
// The whole is written to a temporary file beside the workbook, read back, and only then put in its place: on
// any failure the workbook keeps its previous content and the error is returned.
Esito ScriviCelleXlsx(const QString& percorso, const QString& nomeFoglio, const QList<CellaRisultato>& celle);

// For a workbook that cannot be written back (an .xls): a new workbook `percorsoNuovo` with one sheet
// `nomeFoglio` holding the values of `foglio` and, over them, `celle`. Written to a temporary file first too.
Esito ScriviCartellaNuova(const QString& percorsoNuovo, const QString& nomeFoglio, const FoglioLetto& foglio,
                          const QList<CellaRisultato>& celle);
