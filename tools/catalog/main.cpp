// zelquin-catalog-gen: writes the practice catalogue and the client's built-in pictures.
#include "CatalogBuilder.h"
#include "IconArt.h"

#include <exception>
#include <string>

#include "runtime/ConfigParser.h"

// Parses the command line, then writes the catalogue before the icons, both under the same folder.
int main(int argc, char** argv) {
    std::string out;
    zq::ConfigParser parser("zelquin-catalog-gen",
                            "Writes OUT/catalog/dynamic/assets/{revision.json,registry.json,textures/*.png} and "
                            "OUT/builtin/{wear_ability_atlas,default_regions_atlas,guest_avatar,app_icon}.png and the "
                            "desktop icons OUT/icons/hicolor/<size>/apps/io.zelquin.Zelquin.{png,svg}. The output is "
                            "deterministic.");
    parser.SetVersion(zq::ConfigParser::VersionLine("zelquin-catalog-gen", ZQ_VERSION, ZQ_REVISION_CODE));
    parser.AddString("out", out, "Folder to write into (required)", zq::ConfigParser::Options{.cliOnly = true});
    const auto parsed = parser.Parse(argc, argv);
    // This must come before the check for an empty folder, so that a run the parser has already
    // settled does not end in a usage error.
    if (parsed.action == zq::ConfigParser::Result::Action::Exit) return parser.Finish(parsed);
    if (out.empty()) return parser.UsageError("missing --out DIR");
    // Exceptions from either writer become the exit code here. If the catalogue throws, no icons
    // are written; icons written before a later failure stay on disk.
    try {
        zq::tools::CatalogBuilder(out).Build();
        zq::tools::IconArt::WriteAll(out);
    } catch (const std::exception& e) {
        return parser.Failure(e.what());
    }
    return 0;
}
