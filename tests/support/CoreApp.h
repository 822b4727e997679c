// The one QCoreApplication of a test program without widgets, made before its first test
// and deleted after its last. A program registers it once:
//   [[maybe_unused]] auto *const app = ::testing::AddGlobalTestEnvironment(new CoreApp);
#pragma once

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <memory>

namespace sorvane::support {

class CoreApp : public ::testing::Environment
{
public:
    void SetUp() override;
    void TearDown() override;

private:
    std::unique_ptr<QCoreApplication> m_app;
};

} // namespace sorvane::support
