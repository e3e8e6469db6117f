/*
 * Makes the inputs of the asset tests: registry JSON put together as text, PNG bytes encoded
 * through Texture, and whole files written and read back. Parts of the registry refer to each
 * other by key, regions to the texture and skins to colours and regions, so a test can break one
 * link by replacing a piece of the text.
 */
#include "common/CatalogueFixtures.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zq::test {

std::string SmallRegistryJson(int revision, int regionCount, const std::string& relativePath, std::int64_t fileSize) {
    std::ostringstream j;
    j << R"({"revision":)" << revision << R"(,"textureDict":{"atlas":{"relativePath":")" << relativePath
      << R"(","fileSize":)" << fileSize << R"(,"sha256":"00"}},)";
    j << R"("colorDict":{"red":"ff0000","half":"ff000080","blue":"00f"},)";
    j << R"("textDict":{"t_team1":{"en":"Reds","x":"R"}},)";
    j << R"("regionDict":{)";
    for (int i = 0; i < regionCount; ++i) {
        if (i) j << ",";
        // Regions repeat every four along the top row: r5 has x = (5 % 4) * 16 = 16, the same
        // pixels as r1. So any count stays inside the 64-pixel width.
        j << "\"r" << i << R"(":{"texture":"atlas","x":)" << (i % 4) * 16 << R"(,"y":0,"w":16,"h":16})";
    }
    j << "},";
    j << R"("teamDict":{"1":{"title":"t_team1","skin":{"prime":"red","glow":["r3"]},"portion":{"glow":"r2"}},)"
      << R"("2":{"title":"t_team2","skin":{"prime":"blue","glow":[]},"portion":{"glow":"r2"}}},)";
    for (const char* kind : {"eyes", "mouth", "hat", "glasses"}) {
        j << "\"" << kind << R"(Unknown":{"base":[{"region":"r0"}]},)";
        j << "\"" << kind << R"(Dict":{"5":{"price":10,"base":[{"region":"r1"},{"region":"r2"}]}},)";
        j << "\"" << kind << R"(VariantArray":[[5]],)";
    }
    j << R"("skinGroupArrayDict":[{"id":"g","name":{"en":"Basic"},"list":[1,2]}],)";
    j << R"("skinUnknown":{"id":0,"prime":"red","base":["r0"],"glow":["r1"]},)";
    j << R"("skinArrayDict":[{"id":1,"prime":"red","base":["r0","r1"],"glow":["r2"],"price":5,"guest":true},)"
      << R"({"id":2,"prime":"half","base":["r3"],"glow":["r3"]}],)";
    j << R"("portionUnknown":{"base":"r0","glow":"r1"},"portionDict":{"0":{"base":"r1","glow":"r2"}},)";
    j << R"("abilityUnknown":{"base":"r0"},"abilityDict":{"3":{"base":"r3"}}})";
    return j.str();
}

std::string PngBytes(int w, int h, Color32 fill) {
    Texture t(w, h);
    t.Fill(fill);
    // SavePng writes to a path, so the picture goes through a temporary file, which is read back
    // before dir goes out of scope.
    TempDir dir;
    const auto path = (dir / "p.png").string();
    std::string error;
    if (!t.SavePng(path, &error)) throw std::runtime_error("SavePng: " + error);
    return ReadFile(path);
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    // An ofstream does not create directories, so the parents must exist before it opens the file.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace zq::test
