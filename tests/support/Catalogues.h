// The station's generated catalogues, loaded for tests that serve or check them.
#pragma once

#include "station/Catalogue.h"

#include <filesystem>

namespace sorvane::support {

// The catalogue in `dir`; a load error fails the running test (ADD_FAILURE) and gives an
// empty catalogue, so the test goes on to report what it sees.
station::Catalogue loadCatalogue(const std::filesystem::path &dir);
// The demo songs as written (15-25 s each).
station::Catalogue demoCatalogue();
// The same songs cut at 3 s, for rounds of many songs.
station::Catalogue shortCatalogue();

} // namespace sorvane::support
