// The widget tests of this program run in one QApplication.
#include "support/GuiApp.h"

namespace {
[[maybe_unused]] auto *const environment = ::testing::AddGlobalTestEnvironment(new sorvane::support::GuiApp);
}
