#pragma once

// The code picker of "&Nuovo" and "&Duplica" (frmCerca) answered as soon as it opens.

#include "masterdata/frmCerca.h"
#include "support/FinestreProva.h"
#include "support/Trova.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

// A code picked and "OK", "OK" with nothing picked (empty code), or "Annulla" (annulla true).
inline void ScegliCodice(const QString& codice, bool annulla = false)
{
    using namespace Qt::StringLiterals;
    QuandoAperto<frmCerca>([codice, annulla](frmCerca& d) {
        if (annulla) {
            QTest::mouseClick(trova<QPushButton>(&d, u"cmdCancel"_s), Qt::LeftButton);
            return;
        }
        if (!codice.isEmpty()) {
            auto* lista = trova<QComboBox>(&d, u"Cerca(0)"_s);
            const int i = lista->findText(codice);
            ASSERT_GE(i, 0);
            lista->setCurrentIndex(i);
            emit lista->activated(i);
        }
        QTest::mouseClick(trova<QPushButton>(&d, u"cmdOK"_s), Qt::LeftButton);
    });
}
