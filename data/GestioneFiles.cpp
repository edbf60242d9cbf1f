#include "data/GestioneFiles.h"

#include "platform/Servizi.h"

#include <QStringList>

using namespace Qt::StringLiterals;

QString FiltroQt(const QString& filtro)
{
    const QStringList parti = filtro.split(u'|');
    QStringList voci;
    for (qsizetype i = 0; i + 1 < parti.size(); i += 2) {
        const QString descrizione = parti.at(i).trimmed();
        QString modelli = parti.at(i + 1).trimmed();
        if (descrizione.isEmpty() && modelli.isEmpty())
            continue;
        modelli.replace(u';', u' ');
        modelli = modelli.simplified();
        // Qt reads the patterns from the parentheses: give the description its own when it lacks them.
        if (descrizione.contains(u'(') && descrizione.endsWith(u')'))
            voci << descrizione.left(descrizione.lastIndexOf(u'(')).trimmed() + u" ("_s + modelli + u')';
        else
            voci << descrizione + u" ("_s + modelli + u')';
    }
    return voci.join(u";;"_s);
}

QString ApriFileDialog(const QString& filtro, const QString& titolo, const QString& estensioneDefault,
                       const QString& cartellaIniziale)
{
    Servizi::RichiestaFile r;
    r.titolo = titolo;
    r.filtro = FiltroQt(filtro);
    r.estensioneDefault = estensioneDefault;
    r.cartellaIniziale = cartellaIniziale;
    return Servizi::dialoghi().apriFile(r).trimmed();
}

QString SelezionaCartella(const QString& titoloOCodice)
{
    QString titolo = titoloOCodice;
    if (titoloOCodice == u"0"_s)
        titolo = u"Selezionare la destinazione dati!"_s;
    else if (titoloOCodice == u"1"_s)
        titolo = u"Selezionare l'origine dati!"_s;
    return Servizi::dialoghi().scegliCartella(titolo);
}

QString SostituisciTesto(const QString& testo, const QString& cercato, const QString& sostituto)
{
    if (cercato.isEmpty())
        return testo;
    // One left-to-right pass over the original text, in linear time. Searching again from the start after each
    // replacement would never end when a replacement forms the searched text with its neighbours ("aab", "ab",
    // "bbaa"); for the pairs the callers pass ("|" and NUL, "." and ",") both give the same text.
    return QString(testo).replace(cercato, sostituto);
}
