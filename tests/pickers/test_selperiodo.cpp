/*
 * Tests the month picker IOSelPeriodo and its list builder SceltaPeriodo against a fake clock.
 * Init fills one combo box with 62 months written as yyyy/MM, newest first, starting twelve months
 * after today's month, and picks last month. A pick sets month, year and the yyyyMM period and
 * raises PeriodoCambiato once. Setting Periodo to an item text picks that item; any other text is
 * stored and notified but picks nothing.
 */
#include "controls/IOSelPeriodo.h"
#include "controls/Quorid.h"
#include "support/Fakes.h"
#include "support/Trova.h"

#include <QComboBox>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// One clock reading and the three items it should give: the first, the default and the last.
struct CasoPeriodo {
    QDate oggi;
    const char16_t* primo;
    const char16_t* predefinito;
    const char16_t* ultimo;
};

// Sets the index, then emits activated as a user's choice would; in Qt, setCurrentIndex alone does
// not emit activated.
void scegliVoce(QComboBox* lista, int indice)
{
    lista->setCurrentIndex(indice);
    emit lista->activated(indice);
}

} // namespace

TEST(SelPeriodo, TheListAndTheDefaultFollowTheClock)
{
    // For 15 May 2026 the first item is twelve months ahead, 2027/05. The default is the month
    // before today, 2026/04. The last item is 61 months after the first, 2022/04.
    const CasoPeriodo casi[] = {
        {QDate(2026, 5, 15), u"2027/05", u"2026/04", u"2022/04"},
        // A year of days from here would end in February 2024; the list counts months.
        {QDate(2023, 3, 1), u"2024/03", u"2023/02", u"2019/02"},
        {QDate(2026, 1, 31), u"2027/01", u"2025/12", u"2021/12"},
        {QDate(2026, 1, 1), u"2027/01", u"2025/12", u"2021/12"},
        // Every 1st from March 2023 to February 2024 has 29 February 2024 within its next 365 days.
        {QDate(2023, 9, 1), u"2024/09", u"2023/08", u"2019/08"},
        {QDate(2024, 1, 1), u"2025/01", u"2023/12", u"2019/12"},
        {QDate(2024, 2, 1), u"2025/02", u"2024/01", u"2020/01"},
        {QDate(2024, 2, 29), u"2025/02", u"2024/01", u"2020/01"},
        {QDate(2025, 12, 31), u"2026/12", u"2025/11", u"2021/11"},
    };
    for (const CasoPeriodo& caso : casi) {
        SCOPED_TRACE(caso.oggi.toString(Qt::ISODate).toStdString());
        // Init reads the fake clock, so each case sets it before making a picker.
        Fake::orologio().ora = QDateTime(caso.oggi, QTime(23, 59));
        IOSelPeriodo picker;
        int eventi = 0;
        QObject::connect(&picker, &IOSelPeriodo::PeriodoCambiato, [&eventi] { ++eventi; });
        picker.Init();
        auto* lista = trova<QComboBox>(&picker, u"Cerca"_s);
        // 62 items in every case.
        ASSERT_EQ(lista->count(), 62);
        EXPECT_EQ(lista->itemText(0), QString::fromUtf16(caso.primo));
        EXPECT_EQ(lista->itemText(61), QString::fromUtf16(caso.ultimo));
        EXPECT_EQ(lista->currentText(), QString::fromUtf16(caso.predefinito));
        // Consecutive months, newest first.
        for (int i = 1; i < lista->count(); ++i) {
            // Adding "/01" turns each item into a full date, so addMonths can check that each step
            // is exactly one month.
            const QDate prima = QDate::fromString(lista->itemText(i - 1) + u"/01"_s, u"yyyy/MM/dd"_s);
            const QDate dopo = QDate::fromString(lista->itemText(i) + u"/01"_s, u"yyyy/MM/dd"_s);
            EXPECT_EQ(dopo.addMonths(1), prima) << i;
        }
        const QDate meseScorso = caso.oggi.addMonths(-1);
        EXPECT_EQ(picker.mese(), meseScorso.month());
        EXPECT_EQ(picker.Anno(), meseScorso.year());
        EXPECT_EQ(picker.Periodo(), meseScorso.toString(u"yyyyMM"_s));
        // Connected before Init, so Init's default pick is the one event.
        EXPECT_EQ(eventi, 1);
    }
}

TEST(SelPeriodo, BeforeInitNothingIsPicked)
{
    IOSelPeriodo picker;
    EXPECT_EQ(trova<QComboBox>(&picker, u"Cerca"_s)->count(), 0);
    // Before Init the month and year read 0 and the period is empty.
    EXPECT_EQ(picker.mese(), 0);
    EXPECT_EQ(picker.Anno(), 0);
    EXPECT_EQ(picker.Periodo(), u""_s);
}

TEST(SelPeriodo, APickSetsMonthYearAndPeriodAndRaisesTheEventOnce)
{
    Fake::orologio().ora = QDateTime(QDate(2026, 5, 15), QTime(10, 0));
    IOSelPeriodo picker;
    picker.Init();
    int eventi = 0;
    // Connected after Init, so Init's own event is not counted.
    QObject::connect(&picker, &IOSelPeriodo::PeriodoCambiato, [&eventi] { ++eventi; });
    auto* lista = trova<QComboBox>(&picker, u"Cerca"_s);
    const int indice = lista->findText(u"2025/12"_s);
    ASSERT_GE(indice, 0);
    scegliVoce(lista, indice);
    EXPECT_EQ(picker.mese(), 12);
    EXPECT_EQ(picker.Anno(), 2025);
    EXPECT_EQ(picker.Periodo(), u"202512"_s);
    EXPECT_EQ(eventi, 1);

    // Init again rebuilds from today and picks the default again.
    Fake::orologio().ora = QDateTime(QDate(2026, 7, 2), QTime(10, 0));
    // On 2 July 2026 the first item is 2027/07 and the default is June, 202606. The second Init's
    // pick is the second event counted.
    picker.Init();
    EXPECT_EQ(lista->itemText(0), u"2027/07"_s);
    EXPECT_EQ(picker.Periodo(), u"202606"_s);
    EXPECT_EQ(eventi, 2);
}

TEST(SelPeriodo, SettingThePeriodPicksOnlyAnItemText)
{
    Fake::orologio().ora = QDateTime(QDate(2026, 5, 15), QTime(10, 0));
    IOSelPeriodo picker;
    picker.Init();
    int eventi = 0;
    QStringList notifiche;
    QObject::connect(&picker, &IOSelPeriodo::PeriodoCambiato, [&eventi] { ++eventi; });
    QObject::connect(&picker, &ControlloQuorid::proprietaCambiata, [&notifiche](const QString& n) { notifiche << n; });
    auto* lista = trova<QComboBox>(&picker, u"Cerca"_s);

    // An item text picks: month 3, year 2026, the period in yyyyMM form and one event.
    picker.setPeriodo(u"2026/03"_s);
    EXPECT_EQ(lista->currentText(), u"2026/03"_s);
    EXPECT_EQ(picker.mese(), 3);
    EXPECT_EQ(picker.Anno(), 2026);
    EXPECT_EQ(picker.Periodo(), u"202603"_s);
    EXPECT_EQ(eventi, 1);

    // The "yyyymm" form selects nothing: the month stays, the text is kept as given.
    picker.setProperty("Periodo", u"202601"_s);
    EXPECT_EQ(lista->currentText(), u"2026/03"_s);
    EXPECT_EQ(picker.mese(), 3);
    EXPECT_EQ(picker.Anno(), 2026);
    EXPECT_EQ(picker.Periodo(), u"202601"_s);
    EXPECT_EQ(eventi, 1);
    // Both sets notify Periodo, whether they matched an item or not.
    EXPECT_EQ(notifiche, (QStringList{u"Periodo"_s, u"Periodo"_s}));
}

TEST(SelPeriodo, APeriodSetIsStoredAndNotifiedBeforeThePickRaisesTheEvent)
{
    Fake::orologio().ora = QDateTime(QDate(2026, 5, 15), QTime(10, 0));
    IOSelPeriodo picker;
    picker.Init();
    QStringList diario;
    QObject::connect(&picker, &ControlloQuorid::proprietaCambiata,
                     [&picker, &diario](const QString& n) { diario << n + u'=' + picker.Periodo(); });
    QObject::connect(&picker, &IOSelPeriodo::PeriodoCambiato,
                     [&picker, &diario] { diario << u"evento "_s + picker.Periodo(); });

    struct Caso {
        const char16_t* testo;
        QStringList atteso;
    };
    // The item text is notified with the text as given, then the event sees the yyyyMM form. The
    // text that matches no item is notified and raises no event.
    const Caso casi[] = {
        {u"2026/03", {u"Periodo=2026/03"_s, u"evento 202603"_s}},
        {u"202601", {u"Periodo=202601"_s}},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(QString::fromUtf16(caso.testo).toStdString());
        diario.clear();
        picker.setPeriodo(QString::fromUtf16(caso.testo));
        EXPECT_EQ(diario, caso.atteso);
    }
}

TEST(SelPeriodo, EnabledAndFactory)
{
    QWidget host;
    // The factory name gives an IOSelPeriodo, here on a plain QWidget.
    auto* picker = qobject_cast<IOSelPeriodo*>(Quorid::crea(u"Quorid.IOSelPeriodo"_s, &host));
    ASSERT_NE(picker, nullptr);
    auto* lista = trova<QComboBox>(picker, u"Cerca"_s);
    // Enabled reads false before any set while the list starts enabled.
    EXPECT_FALSE(picker->Enabled());
    EXPECT_TRUE(lista->isEnabled());
    picker->impostaEnabled(false);
    EXPECT_FALSE(lista->isEnabled());
    picker->impostaEnabled(true);
    EXPECT_TRUE(picker->Enabled());
    EXPECT_TRUE(lista->isEnabled());
}

TEST(SceltaPeriodo, PlainList)
{
    // For 1 March 2023, index 0 is 2024/03, index 12 is today's month, 2023/03, and the default is
    // the month before, 2023/02, at index 13.
    const QStringList p = SceltaPeriodo::periodi(QDate(2023, 3, 1));
    ASSERT_EQ(p.size(), 62);
    EXPECT_EQ(p.at(SceltaPeriodo::IndicePredefinito), u"2023/02"_s);
    EXPECT_EQ(p.at(12), u"2023/03"_s);
}
