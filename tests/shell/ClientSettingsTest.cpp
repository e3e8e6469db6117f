/*
 * Checks how client settings are gathered from defaults, a TOML file and command-line flags, and
 * how bad or inconsistent values are reported. Each test writes its own temporary file, parses it
 * together with a list of flags, and then examines the parse result and the normalized settings.
 * Rejected values must give a helpful message that does not repeat the secret.
 */
#include "shell/ClientSettings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "tests/support/TempDir.h"
#include "runtime/ConfigParser.h"

namespace zq {
namespace {

struct Parsed {
    ConfigParser::Result result;
    ClientSettings settings;
};

Parsed ParseWith(const std::string& toml, std::vector<std::string> args) {
    test::TempDir dir;
    const auto file = (dir / "zelquin.toml").string();
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the parser reads it. The directory has to outlive the parse.
    std::ofstream(file) << toml;
    Parsed p;
    ConfigParser parser("zelquin", "test");
    parser.SetDefaultConfigFile(file);
    p.settings.Register(parser);
    // The program name goes in before any pointers are taken, because inserting may move the
    // strings and leave earlier pointers dangling.
    args.insert(args.begin(), "zelquin");
    std::vector<const char*> argv;
    for (auto& a : args) argv.push_back(a.c_str());
    p.result = parser.Parse(static_cast<int>(argv.size()), argv.data());
    // Normalize runs after parsing, so it tidies the values that won, and it runs even when the
    // parse was rejected.
    p.settings.Normalize();
    return p;
}

TEST(ClientSettings, DefaultsUseTheEmbeddedServer) {
    auto p = ParseWith("", {});
    ASSERT_EQ(p.result.action, ConfigParser::Result::Action::Run) << p.result.message;
    EXPECT_TRUE(p.settings.UsesEmbeddedServer());
    EXPECT_TRUE(ClientSettings::IsValidPlatformToken(p.settings.platformToken));
    EXPECT_EQ(p.settings.productLabel.back(), ' ');
    EXPECT_FALSE(p.settings.versionString.empty());
    EXPECT_EQ(p.settings.logLevel, "info");
}

TEST(ClientSettings, FileAndFlagsOverrideInOrder) {
    const std::string toml =
        "gateway_url = \"https://gw.example/\"\n"
        "resources_url = \"https://res.example\"\n"
        "platform_token = \"AbCdEfGhIjKlMnOpQrStUvWxYz012345\"\n"
        "log_level = \"warn\"\n"
        "ads_app_key = \"0123abcdE\"\n";
    // Both flags also appear in the file and must win over it; the other keys keep their file
    // values. Both trailing slashes of the resources address are dropped.
    auto p = ParseWith(toml, {"--resources-url", "http://127.0.0.1:9000//", "--log-level", "debug"});
    ASSERT_EQ(p.result.action, ConfigParser::Result::Action::Run) << p.result.message;
    EXPECT_EQ(p.settings.gatewayUrl, "https://gw.example");  // trailing slash dropped
    EXPECT_EQ(p.settings.resourcesUrl, "http://127.0.0.1:9000");
    EXPECT_EQ(p.settings.platformToken, "AbCdEfGhIjKlMnOpQrStUvWxYz012345");
    EXPECT_EQ(p.settings.logLevel, "debug");
    EXPECT_FALSE(p.settings.UsesEmbeddedServer());
    EXPECT_EQ(p.settings.CheckConsistency(), "");
    EXPECT_EQ(p.settings.Describe().find("AbCdEf"), std::string::npos);  // never in the log line
}

TEST(ClientSettings, RemoteGatewayNeedsARemoteResourceServer) {
    auto p = ParseWith("", {"--gateway-url", "https://gw.example"});
    ASSERT_EQ(p.result.action, ConfigParser::Result::Action::Run);
    // The message has to name the flag that is missing. The reverse, a remote resource server
    // without a remote gateway, is accepted.
    EXPECT_NE(p.settings.CheckConsistency().find("--resources-url"), std::string::npos);
    EXPECT_EQ(ParseWith("", {"--resources-url", "https://res.example"}).settings.CheckConsistency(), "");
}

TEST(ClientSettings, BadValuesAreRejectedWithoutEchoingSecrets) {
    struct Case {
        std::string toml;
        std::vector<std::string> args;
        std::string expect;
    };
    // The cases cover both sources, file and flags, and a value of the wrong TOML type as well as
    // badly formed text.
    const std::vector<Case> cases = {
        {"platform_token = \"tooShortSecretValue\"\n", {}, "32 letters and digits"},
        {"", {"--platform-token", "has-dashes-----------------------"}, "32 letters and digits"},
        {"", {"--gateway-url", "ftp://x"}, "http:// or https://"},
        {"", {"--gateway-url", "https://"}, "must name a host"},
        {"", {"--log-level", "loud"}, "debug, info, warn, error or off"},
        {"ads_app_key = \"xyz\"\n", {}, "9 hexadecimal digits"},
        {"log_level = 3\n", {}, "must be a text"},
    };
    for (const Case& c : cases) {
        auto p = ParseWith(c.toml, c.args);
        EXPECT_EQ(p.result.exitCode, 2) << c.toml;
        EXPECT_NE(p.result.message.find(c.expect), std::string::npos) << p.result.message;
        EXPECT_EQ(p.result.message.find("tooShortSecretValue"), std::string::npos);
        EXPECT_EQ(p.result.message.find("has-dashes"), std::string::npos);
    }
}

}  // namespace
}  // namespace zq
