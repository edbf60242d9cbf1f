#pragma once

// A table's shape as the catalogue has it at a step's label, and as a file has it, for the upgrade step
// tests: "name type" of each column (with " default X" when it has one), then the key.

#include "data/Database.h"
#include "platform/Vb.h"
#include "schema/Catalogo.h"
#include "schema/SchemaArchivio.h"

#include <QStringList>

#include <gtest/gtest.h>

// The value of an origin on the step scale; what the template or the key check made counts as 0, the
// general blocks never reach an employer archive.
inline double livello(const QString& origine)
{
    using namespace Qt::StringLiterals;
    if (origine.startsWith(u"step "_s))
        return Vb::Val(origine.mid(5));
    return origine.startsWith(u"general"_s) ? 1e9 : 0;
}

inline QString conPredefinito(const QString& colonna, const QString& predefinito)
{
    using namespace Qt::StringLiterals;
    return predefinito.isEmpty() ? colonna : colonna + u" default "_s + predefinito;
}

// The table as the catalogue says it was at `etichetta`.
inline QStringList formaCatalogo(const QString& tabella, double etichetta,
                                 const QString& database = QStringLiteral("TirvoGen4.mdb"))
{
    using namespace Qt::StringLiterals;
    const Catalogo::Tabella* t = Catalogo::TrovaDatabase(database)->tabella(tabella);
    if (!t)
        return {u"?"_s};
    // A table a step made holds only what steps gave it: a template-only column never reaches an archive.
    const bool diPasso = livello(t->origine) > 0;
    QStringList out;
    for (const Catalogo::Colonna& c : t->colonne) {
        if (livello(c.origine) > etichetta || (diPasso && livello(c.origine) == 0))
            continue;
        const QString def = c.predefinito.isValid() ? Catalogo::LetteraleSql(c.predefinito) : QString();
        if (c.precedente && livello(c.precedente->passo) > etichetta)
            out << conPredefinito(c.nome + u' ' + Catalogo::NomeTipo(c.precedente->tipo, c.precedente->dimensione),
                                  def);
        else
            out << conPredefinito(c.nome + u' ' + Catalogo::NomeTipo(c.tipo, c.dimensione), def);
    }
    out << u"key "_s + t->chiave.join(u',');
    return out;
}

inline QStringList formaFile(const Connessione& cn, const QString& tabella)
{
    using namespace Qt::StringLiterals;
    auto t = SchemaArchivio::LeggiTabella(cn, tabella);
    if (!t || !t->has_value())
        return {u"-"_s};
    QStringList out;
    for (const SchemaArchivio::ColonnaFile& c : (*t)->colonne)
        out << conPredefinito(c.nome + u' ' + (c.tipo ? Catalogo::NomeTipo(*c.tipo, c.dimensione) : c.tipoDichiarato),
                              c.predefinito.toString());
    out << u"key "_s + (*t)->chiave.join(u',');
    return out;
}

inline qint64 conta(const Connessione& cn, const QString& sql)
{
    qint64 n = -1;
    EXPECT_TRUE(cn.leggi(sql, {}, [&](const QVariantList& r) {
        n = r.value(0).toLongLong();
        return false;
    }));
    return n;
}
