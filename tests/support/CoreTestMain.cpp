#include <QCoreApplication>
#include <QLocale>
#include <clocale>
#include <ctime>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Every test runs in one known time zone and locale, however it is started.
    qputenv("TZ", "Europe/Rome");
    qputenv("LC_ALL", "C.UTF-8");
    tzset();
    QCoreApplication app(argc, argv);
    QLocale::setDefault(QLocale::c());
    std::setlocale(LC_NUMERIC, "C");
    return RUN_ALL_TESTS();
}
