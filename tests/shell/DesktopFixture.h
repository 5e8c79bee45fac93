#pragma once

#include "controls/DialogUtils.h"
#include "controls/SVGImagesRepository.h"
#include "controls/SVGWorkOrderImagesRepository.h"
#include "shell/DesktopView.h"

#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

// A main window in a fresh program folder, with every message captured and answered with its first button.
class TDesktopFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CreateSVGImagesRepository();
        CreateSVGWorkOrderImagesRepository();
        SetMessagePresenter([this](const TMessageRequest& request) {
            Messages.append(request);
            if (OnMessage)
                OnMessage();
            return 100;
        });
        ASSERT_TRUE(Folder.isValid());
    }
    void TearDown() override
    {
        View.reset();
        SetMessagePresenter({});
        DestroySVGWorkOrderImagesRepository();
        DestroySVGImagesRepository();
    }
    TDesktopView& Open()
    {
        View = std::make_unique<TDesktopView>(Folder.path());
        return *View;
    }

    QTemporaryDir Folder;
    QList<TMessageRequest> Messages;
    // Runs while a message is "open".
    std::function<void()> OnMessage;
    std::unique_ptr<TDesktopView> View;
};
