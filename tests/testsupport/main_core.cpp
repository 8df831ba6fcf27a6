/*
 * Runs every linked test under a core application, resetting program state before each test.
 */
#include "testenv.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    TestEnv::installPerTestReset();
    return RUN_ALL_TESTS();
}
