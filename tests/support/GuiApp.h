// The one QApplication of a widget test program, made before its first test and deleted
// after its last, on the display the test runs with. A program registers it once:
//   [[maybe_unused]] auto *const app = ::testing::AddGlobalTestEnvironment(new GuiApp);
#pragma once

#include <QApplication>
#include <gtest/gtest.h>

#include <memory>

namespace sorvane::support {

class GuiApp : public ::testing::Environment
{
public:
    void SetUp() override;
    void TearDown() override;

private:
    std::unique_ptr<QApplication> m_app;
};

} // namespace sorvane::support
