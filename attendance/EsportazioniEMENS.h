#pragma once

// Facts of a month's attendance (ContPresenze of archive 09, one row per worker and month) copied into the
// workers' numbered data fields of archive 05: the weeks that hold a filled day (DP211..DP216, for EMENS) and
// the first and last filled day (DP267/DP269 and DP268, with DP128 "C"). The monthly attendance window and the
// ENPALS grid run them. Each row is read in its own month (its Codi). Each run writes in one transaction: a
// failure leaves every field as it was.

#include <QDate>
#include <QString>

class Avanzamento;

// The week of the date within its month, 1 to 6; weeks begin on Sunday.
int SettimanaDelMese(const QDate& data);

// The week flags, "X" or a blank, of every worker of ContPresenze. Shows no closing message; a failure shows
// the common error box and returns false.
bool EsportaEMENS(const QString& percorso05, const QString& percorso09, Avanzamento* avanzamento);

// For the workers whose DP133 is "6" and DP134 "0": DP128 "C", the first filled day into DP267 (into DP269
// when DP267 already holds a date) and the last into DP268, as "dd/mm/yyyy". Ends with "Esportazione date
// eseguita!"; a failure shows the common error box and returns false.
bool EsportaDatePeriodo(const QString& percorso05, const QString& percorso09, Avanzamento* avanzamento);
