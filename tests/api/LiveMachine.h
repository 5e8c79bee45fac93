#pragma once

#include "api/APITCPEngineClient.h"

#include "MachineSimulator.h"

#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

// A simulator that has finished its start-up (IDLE) with sample programs, and a client connected to it.
class TLiveMachineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Files.isValid());
        ASSERT_TRUE(TMachineSimulator::WriteSamplePrograms(Files.path()));
        Machine.SetFilesFolder(Files.path());
        // Past the controller's start-up quickly.
        Machine.SetSpeed(100);
        ASSERT_TRUE(Machine.Listen());
        Client.SetPort(Machine.ServerPort());
        Client.SetRequestTimeout(3000);
        Client.SetActive(true);
        ASSERT_TRUE(Client.Active());
        ASSERT_TRUE(QTest::qWaitFor([&] { return Client.GetCNCInfo().StateMachine == 5; }, 5000));
        Machine.SetSpeed(1);
    }

    QTemporaryDir Files;
    TMachineSimulator Machine;
    TAPITCPEngineClient Client;
};
