// The declaration script ships beside the library and declares the exports in their order.
#include "UdfTest.h"
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <vector>

namespace {

TEST(UdfScript, ShipsBesideTheLibraryWithEveryExportInOrder)
{
    const std::filesystem::path library(CRLUDF_LIBRARY_PATH);
    std::ifstream in(library.parent_path() / "crlclassicudf.sql");
    ASSERT_TRUE(in) << "no declaration script beside " << library;
    std::stringstream text;
    text << in.rdbuf();
    const std::string script = text.str();

    std::vector<std::string> entryPoints;
    // Matches one declaration's closing clause with single spaces. A clause laid out differently
    // is not collected, and the final comparison then reports its name as missing.
    const std::regex declaration(R"(ENTRY_POINT '(\w+)' MODULE_NAME '(\w+)';)");
    for (std::sregex_iterator it(script.begin(), script.end(), declaration), end; it != end; ++it) {
        entryPoints.push_back((*it)[1]);
        EXPECT_EQ((*it)[2].str(), library.stem().string()) << "the server finds the module by the library's name";
    }
// Turns each row of the export table into its quoted name and a comma, so the table itself fills
// the vector in its own order.
#define CRLUDF_NAME(ordinal, result, name, params) #name,
    const std::vector<std::string> exports = {CRLUDF_EXPORTS(CRLUDF_NAME)};
#undef CRLUDF_NAME
    // Comparing whole vectors catches a missing, extra, repeated or misplaced declaration.
    EXPECT_EQ(entryPoints, exports);
}

} // namespace
