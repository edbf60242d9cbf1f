/*
 * Exercises the Quorid control factory and its host callback. crea builds a registered control
 * under the given parent, or returns null for an unknown ProgID. registra adds a ProgID only when
 * it is new, regardless of case. RichiamaFormRequery calls a host's Form_Requery through the
 * meta-object and reports every failure shown here as false.
 */
#include "controls/IOCont.h"
#include "controls/Quorid.h"

#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

class HostConRequery : public QWidget {
    Q_OBJECT
public:
    // Q_INVOKABLE puts the method in the meta-object, so a caller holding only a QObject pointer
    // can invoke it by name; chiamate counts the calls.
    Q_INVOKABLE void Form_Requery() { ++chiamate; }
    int chiamate = 0;
};

class HostSenzaRequery : public QWidget {
    Q_OBJECT
};

// A plain QObject whose Form_Requery throws: the call must absorb the exception and return false.
class HostCheFallisce : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void Form_Requery() { throw std::runtime_error("fallito"); }
};

} // namespace

TEST(QuoridFactory, CreatesControlsByProgId)
{
    QWidget host;
    QWidget* w = Quorid::crea(u"Quorid.IOCont"_s, &host);
    ASSERT_NE(w, nullptr);
    EXPECT_NE(qobject_cast<IOCont*>(w), nullptr);
    EXPECT_EQ(w->parentWidget(), &host);
    // ProgIDs compare without regard to case.
    EXPECT_NE(qobject_cast<IOCont*>(Quorid::crea(u"quorid.iocont"_s, &host)), nullptr);
    EXPECT_EQ(Quorid::crea(u"Quorid.Nessuno"_s, &host), nullptr);
    EXPECT_TRUE(Quorid::progIdRegistrati().contains(IOCont::ProgId()));
    // And directly by class.
    IOCont diretto(&host);
    EXPECT_EQ(diretto.parentWidget(), &host);
}

TEST(QuoridFactory, LaterControlsRegisterThemselves)
{
    EXPECT_TRUE(Quorid::registra(u"Quorid.ProvaEtichetta"_s, [](QWidget* p) -> QWidget* { return new QLabel(p); }));
    EXPECT_FALSE(Quorid::registra(u"QUORID.PROVAETICHETTA"_s, [](QWidget* p) -> QWidget* { return new QWidget(p); }));
    // A built-in ProgID cannot be replaced, and the later crea still gets an IOCont from it.
    EXPECT_FALSE(Quorid::registra(u"Quorid.IOCont"_s, [](QWidget* p) -> QWidget* { return new QWidget(p); }));
    EXPECT_FALSE(Quorid::registra(u""_s, [](QWidget* p) -> QWidget* { return new QWidget(p); }));
    QWidget host;
    EXPECT_NE(qobject_cast<QLabel*>(Quorid::crea(u"Quorid.ProvaEtichetta"_s, &host)), nullptr);
    EXPECT_NE(qobject_cast<IOCont*>(Quorid::crea(u"Quorid.IOCont"_s, &host)), nullptr);
    EXPECT_TRUE(Quorid::progIdRegistrati().contains(u"Quorid.ProvaEtichetta"_s));
}

TEST(QuoridCallBack, FormRequeryByNameAndHostsWithoutItIgnored)
{
    HostConRequery con;
    EXPECT_TRUE(Quorid::RichiamaFormRequery(&con));
    EXPECT_TRUE(Quorid::RichiamaFormRequery(&con));
    EXPECT_EQ(con.chiamate, 2);

    HostSenzaRequery senza;
    EXPECT_FALSE(Quorid::RichiamaFormRequery(&senza));
    HostCheFallisce fallisce;
    EXPECT_FALSE(Quorid::RichiamaFormRequery(&fallisce));
    EXPECT_FALSE(Quorid::RichiamaFormRequery(nullptr));
}

TEST(QuoridEnumerazioni, ListaSedi)
{
    // These checks fix the numeric values of the three site options.
    EXPECT_EQ(Quorid::sedeNO, 0);
    EXPECT_EQ(Quorid::sedeSOLO, 1);
    EXPECT_EQ(Quorid::sedeANCHE, 2);
}

#include "test_quorid.moc"
