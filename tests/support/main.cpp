// Test main: a QApplication on the offscreen platform, fresh fakes before every test.

#include "support/Fakes.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

class FakePerOgniTest : public ::testing::EmptyTestEventListener {
public:
    explicit FakePerOgniTest(QString cartella) : cartella_(std::move(cartella)) {}
    // Each test its own settings files.
    void OnTestStart(const ::testing::TestInfo&) override
    {
        Fake::installaTutti(QDir(cartella_).filePath(QString::number(++numero_)));
    }

private:
    QString cartella_;
    int numero_ = 0;
};

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleMock(&argc, argv);
    QTemporaryDir impostazioni;
    Fake::installaTutti(impostazioni.path());
    ::testing::UnitTest::GetInstance()->listeners().Append(new FakePerOgniTest(impostazioni.path()));
    return RUN_ALL_TESTS();
}
