#pragma once

// What the picker tests share: a host that counts its call-backs and notes what the picker showed at each
// one, and small employer and worker databases written with plain SQL.

#include "data/Database.h"
#include "support/AmbienteTest.h"

#include <QComboBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QWidget>

#include <functional>

class OspiteProva : public QWidget {
    Q_OBJECT
public:
    Q_INVOKABLE void Form_Requery()
    {
        ++chiamate;
        if (leggi)
            letture << leggi();
    }

    int chiamate = 0;
    // Called at every call-back: what the host reads of the picker at that moment.
    std::function<QString()> leggi;
    QStringList letture;
};

// The texts of a combo box's items.
QStringList voci(const QComboBox* lista);

// Makes the user's choice of an item: the list changes, then reports the activation.
void scegliVoce(QComboBox* lista, int indice);

class FixturePicker : public AmbienteTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // ArchErog.mdb with AnaErog (codice, debr); each row is {codice, debr}, an invalid QVariant for Null.
    Connessione erogatori(const QList<QVariantList>& righe);
    // 001ARC04.mdb with AnaDP (CodDipendente, Cogd, Nomd, cofi, flst).
    Connessione dipendenti(const QList<QVariantList>& righe);
    // Runs one statement on an open connection.
    void esegui(const Connessione& cn, const QString& sql, const QVariantList& parametri = {});

private:
    Connessione crea(const QString& file, const QString& tabella);
    QList<Connessione> aperte_;
};
