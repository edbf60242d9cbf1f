#pragma once

// The program's own worker list (Varnel.IOSelOnlyDipGP) of the worker selection dialog: one employer's
// workers that have a row of dates, without the ceased ones unless asked, in a multi-selection list;
// the pick is published as ElencoPerc (five digits per worker, "00000" alone for all).

#include "controls/ControlloQuorid.h"
#include "masterdata/ElencoPercipienti.h"
#include "platform/Vb.h"

#include <QDate>
#include <QString>
#include <QVariant>

#include <optional>

class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;

class IOSelOnlyDipGP : public ControlloQuorid {
    Q_OBJECT
    Q_PROPERTY(short TipoArch READ TipoArch WRITE setTipoArch)
    Q_PROPERTY(short OrdiPerc READ OrdiPerc WRITE setOrdiPerc)
    Q_PROPERTY(QString ElencoErog READ ElencoErog WRITE setElencoErog)
    Q_PROPERTY(QString ElencoPerc READ ElencoPerc WRITE setElencoPerc)
    Q_PROPERTY(uint BackCol READ BackCol WRITE setBackCol)
    Q_PROPERTY(uint ForeCol READ ForeCol WRITE setForeCol)
    Q_PROPERTY(bool IncludiCessati READ IncludiCessati WRITE setIncludiCessati)

public:
    explicit IOSelOnlyDipGP(QWidget* parent = nullptr);

    // Stores the folders and the all-workers row (given, whatever its value: the row; left out: none) and
    // reloads for the employer of Init. PathErog is kept and never used.
    void AggiornaLista(const QString& PathErog, const QString& PathPerc,
                       const std::optional<QVariant>& Tutti = std::nullopt);
    // Loads the employer's workers from PathPerc\<Erogante>ARC04<Extens> and ARC05; ElencoErog and ElencoPerc
    // are accepted and not preselected.
    void Init(const QString& Erogante, const QString& PathPerc, const QString& Extens, bool Vuoto = false,
              const QString& ElencoErog = {}, const QString& ElencoPerc = {},
              const std::optional<QVariant>& Tutti = std::nullopt, bool Cessati = false);
    // Adds the worker that s names to the selection: a code with "Per codice", a name pattern with
    // "Alfabetico"; any other pairing is refused with a warning. True when found.
    bool SelPerc(const QString& s);
    // s without any occurrence of eli.
    QString EliChar(const QString& s, const QString& eli) const;
    // The search of rows i to F of a list: the first row whose key (kind "S" name, "N" code) fits the
    // pattern s becomes selected.
    bool CercaInLista(qint32 i, qint32 F, const QString& s, const QString& t, QListWidget& List) const;

    short TipoArch() const { return tipoArch_; }
    void setTipoArch(short valore);
    short OrdiPerc() const { return static_cast<short>(ordine_); }
    // 0 "Alfabetico", 1 "Per codice", as a click on that option: the list reloads in that order.
    void setOrdiPerc(short valore);
    QString ElencoErog() const { return elencoErog_; }
    void setElencoErog(const QString& valore);
    QString ElencoPerc() const { return elencoPerc_; }
    // Replaces the published text; the rows selected stay as they are.
    void setElencoPerc(const QString& valore);
    uint BackCol() const { return backCol_; }
    void setBackCol(uint colore);
    uint ForeCol() const { return foreCol_; }
    void setForeCol(uint colore);
    bool IncludiCessati() const { return includiCessati_; }
    // Reloads the list.
    void setIncludiCessati(bool valore);

    // The first day of the period of the last load (none before a readable one).
    std::optional<QDate> inizioPeriodo() const { return inizioPeriodo_; }

private:
    void CaricaElenco();
    void CaricaPeriodo();
    void clicLista();
    void tutti();
    void sceltaOrdine(OrdinePercipienti ordine);
    void colora(QWidget* w, Vb::Colore colore, QPalette::ColorRole ruolo);

    QLabel* etichetta_ = nullptr;
    QPushButton* cmdTutte = nullptr;
    QListWidget* List1 = nullptr;
    QGroupBox* cornice_ = nullptr;
    QRadioButton* OrdinP[2] = {nullptr, nullptr};

    QString erogante_;
    QString pathPerc_;
    QString extens_;
    QString pathErog_;
    bool vuoto_ = false;
    bool rigaTutti_ = false;
    bool includiCessati_ = false;
    std::optional<QDate> inizioPeriodo_;
    QString elencoPerc_;
    QString elencoErog_;
    short tipoArch_ = 0;
    bool clic_ = false;     // clicks on the list count only after Init
    bool inClic_ = false;   // the click rule changes the selection itself
    OrdinePercipienti ordine_ = OrdinePercipienti::PerCodice;
    Vb::Colore backCol_ = Vb::ColoreSistemaPulsante;
    Vb::Colore foreCol_ = 0xFF0000;   // blue
};
