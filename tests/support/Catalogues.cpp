/*
 * Loads the station's demo and short catalogues from their directories for tests, turning a load
 * error into a test failure.
 */
#include "support/Catalogues.h"

#include <gtest/gtest.h>

#include <string>

namespace sorvane::support {

station::Catalogue loadCatalogue(const std::filesystem::path &dir)
{
    std::string error;
    auto catalogue = station::Catalogue::load(dir, error);
    if (!catalogue) {
        ADD_FAILURE() << error;
        // An empty catalogue lets the test carry on and report its own checks.
        return station::Catalogue({});
    }
    return std::move(*catalogue);
}

station::Catalogue demoCatalogue()
{
    return loadCatalogue(station::demoCatalogueDir());
}

station::Catalogue shortCatalogue()
{
    return loadCatalogue(station::shortCatalogueDir());
}

} // namespace sorvane::support
