/*
 * Creates the widget test program's QApplication in SetUp and destroys it in TearDown.
 */
#include "support/GuiApp.h"

namespace sorvane::support {

void GuiApp::SetUp()
{
    // Static, because Qt keeps references to argc and argv while the application exists.
    static int argc = 1;
    static char name[] = "sorvane_tests";
    static char *argv[] = { name, nullptr };
    m_app = std::make_unique<QApplication>(argc, argv);
}

void GuiApp::TearDown()
{
    m_app.reset();
}

} // namespace sorvane::support
