#pragma once

// Files in the shape of a catalogue database at an earlier label, for the upgrade tests: each shape is made
// once per process by the shape generator and copied where a test wants it.

#include "archives/Catalogo.h"
#include "archives/GeneratoreModelli.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// The file of `database` ("TirvoGen4.mdb") at `etichetta`; empty when it could not be made.
inline QString formaAllaVersione(const QString& database, const QString& etichetta)
{
    using namespace Qt::StringLiterals;
    static std::unique_ptr<QTemporaryDir> dir;
    if (!dir)
        dir = std::make_unique<QTemporaryDir>();
    const QString file = QDir(dir->path()).filePath(etichetta + u'-' + database);
    if (QFileInfo::exists(file))
        return file;
    const Catalogo::Database* db = Catalogo::TrovaDatabase(database);
    EXPECT_NE(db, nullptr) << database.toStdString();
    if (!db)
        return {};
    const Esito e = GeneratoreModelli::CreaDatabaseAllaVersione(*db, etichetta, file,
                                                                GeneratoreModelli::CartellaComuniPredefinita());
    EXPECT_TRUE(e) << e.descrizione().toStdString();
    return e ? file : QString();
}

// Puts a copy of that file at `destinazione`, replacing what is there.
inline bool copiaAllaVersione(const QString& database, const QString& etichetta, const QString& destinazione)
{
    const QString file = formaAllaVersione(database, etichetta);
    QFile::remove(destinazione);
    return !file.isEmpty() && QFile::copy(file, destinazione)
           && QFile::setPermissions(destinazione, QFile::permissions(destinazione) | QFileDevice::WriteOwner);
}
