/*
 * Opens the two data files of the program's first data folder and runs the employer and worker
 * pickers on them. Each lists one entry with code 1 and an empty name. The host is called once by
 * each Init and not by a plain reload.
 */
#include "FixturePicker.h"

#include "controls/IOSelDip.h"
#include "controls/IOSelErog.h"
#include "data/Database.h"
#include "support/AmbienteProgramma.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace {

class PickerProgramma : public AmbienteProgramma {};

} // namespace

// The pickers' queries against the tables as the templates make them: employer 1 and its worker 1.
TEST_F(PickerProgramma, TheFirstDataFolderListsEmployerOneAndItsWorker)
{
    Connessione erog = ApriConnessione(QDir(dirDati()).filePath(u"ArchErog.mdb"_s));
    Connessione arc04 = ApriConnessione(QDir(dirDati()).filePath(u"001ARC04.mdb"_s));
    ASSERT_TRUE(erog.aperta());
    ASSERT_TRUE(arc04.aperta());

    OspiteProva ospite;
    auto* selErog = new IOSelErog(&ospite);
    ASSERT_TRUE(selErog->Init(erog, &ospite).riuscito());
    EXPECT_EQ(selErog->scelta().codici(), QStringList{u"001"_s});
    // The name item is the name, " - " and the three-digit code, so an empty name leaves " - 001".
    EXPECT_EQ(selErog->scelta().nomi(), QStringList{u" - 001"_s});
    EXPECT_EQ(selErog->CodErogante(), 1);

    auto* selDip = new IOSelDip(&ospite);
    ASSERT_TRUE(selDip->Init(arc04, &ospite, false).riuscito());
    // The worker item joins two empty name parts with a space, which gives the two leading spaces.
    EXPECT_EQ(selDip->scelta().nomi(), QStringList{u"  - 00001"_s});
    EXPECT_EQ(selDip->CodDipendente(), 1);
    EXPECT_TRUE(selDip->CaricaLista(arc04, true).riuscito());
    // One call for each Init; CaricaLista reloads without calling the host.
    EXPECT_EQ(ospite.chiamate, 2);

    erog.chiudi();
    arc04.chiudi();
}
