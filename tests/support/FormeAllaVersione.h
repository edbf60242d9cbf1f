#pragma once

// Files in the shape of a catalogue database at an earlier label, for the upgrade tests: each shape is made
// once per process by the shape generator and copied where a test wants it.

#include "schema/Catalogo.h"
#include "schema/GeneratoreModelli.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// What makes two shapes of a database the same file: its tables (statement, seed rows and what made them), its
// views, and the label itself where the file holds it (table Versione).
inline QString firmaForma(const Catalogo::Database& db, const QString& etichetta)
{
    using namespace Qt::StringLiterals;
    QString out;
    for (const Catalogo::Tabella& t : db.tabelle) {
        out += Catalogo::SqlCreaTabella(t) + u'|' + t.origineRighe + u'|';
        for (const auto& riga : t.righe)
            for (const auto& [colonna, valore] : riga)
                out += colonna + u'=' + (valore.isNull() ? u"<null>"_s : valore.toString()) + u';';
        if (t.nome.compare(u"Versione"_s, Qt::CaseInsensitive) == 0)
            out += etichetta;
        out += u'\n';
    }
    for (const Catalogo::Vista& v : db.viste)
        out += Catalogo::SqlCreaVista(v) + u'\n';
    return out;
}

// The file of `database` ("TirvoGen4.mdb") at `etichetta`; empty when it could not be made. Labels at which
// the database has the same shape share one file.
inline QString formaAllaVersione(const QString& database, const QString& etichetta)
{
    using namespace Qt::StringLiterals;
    static std::unique_ptr<QTemporaryDir> dir;
    static QHash<QString, QString> perEtichetta, perFirma;
    if (!dir)
        dir = std::make_unique<QTemporaryDir>();
    const QString chiave = etichetta + u'-' + database;
    if (const auto trovato = perEtichetta.constFind(chiave); trovato != perEtichetta.constEnd())
        return *trovato;
    const Catalogo::Database* db = Catalogo::TrovaDatabase(database);
    EXPECT_NE(db, nullptr) << database.toStdString();
    if (!db)
        return {};
    const QString firma = database + u'\n' + firmaForma(Catalogo::AllaVersione(*db, etichetta), etichetta);
    QString file = perFirma.value(firma);
    if (file.isEmpty()) {
        file = QDir(dir->path()).filePath(chiave);
        const Esito e = GeneratoreModelli::CreaDatabaseAllaVersione(*db, etichetta, file,
                                                                    GeneratoreModelli::CartellaComuniPredefinita());
        EXPECT_TRUE(e) << e.descrizione().toStdString();
        if (!e)
            return {};
        perFirma.insert(firma, file);
    }
    perEtichetta.insert(chiave, file);
    return file;
}

// Puts a copy of that file at `destinazione`, replacing what is there.
inline bool copiaAllaVersione(const QString& database, const QString& etichetta, const QString& destinazione)
{
    const QString file = formaAllaVersione(database, etichetta);
    QFile::remove(destinazione);
    return !file.isEmpty() && QFile::copy(file, destinazione)
           && QFile::setPermissions(destinazione, QFile::permissions(destinazione) | QFileDevice::WriteOwner);
}
