/*
 * Creates the test program's QCoreApplication in SetUp and destroys it in TearDown.
 */
#include "support/CoreApp.h"

namespace sorvane::support {

void CoreApp::SetUp()
{
    // Static, because Qt keeps references to argc and argv while the application exists.
    static int argc = 1;
    static char name[] = "sorvane_tests";
    static char *argv[] = { name, nullptr };
    m_app = std::make_unique<QCoreApplication>(argc, argv);
}

void CoreApp::TearDown()
{
    m_app.reset();
}

} // namespace sorvane::support
