#pragma once
// Every value a deployment chooses, plus the log level and the data directory. Each program
// registers these on its ConfigParser and then adds its own flags:
//   ClientSettings settings;
//   ConfigParser parser("zelquin", "...");
//   settings.Register(parser);
//   parser.AddBool("headless", headless, "...", {.cliOnly = true});
//   auto result = parser.Parse(argc, argv);   // flag > TOML file > defaults
//   settings.Normalize();
//   if (auto why = settings.CheckConsistency(); !why.empty()) ...   // exit 2
// The platform token is a secret: it is never logged or shown (Describe leaves it out).
#include <string>
#include <string_view>

namespace zq {

class ConfigParser;

struct ClientSettings {
    // 32 letters and digits; a placeholder the practice server accepts. Deployments set their own.
    static constexpr const char* DEFAULT_PLATFORM_TOKEN = "ZqPracticeClientPlatform00000001";

    std::string gatewayUrl;          // GATEWAY_HOST; empty: start the embedded practice server
    std::string resourcesUrl;        // RESOURCES_HOST; empty: the practice server's resource server
    std::string platformToken = DEFAULT_PLATFORM_TOKEN;  // "ZQ-Platform" header
    std::string adsAppKey;           // ADS_APP_KEY, 9 hex digits; empty: no advertising SDK
    std::string googleWebClientId;   // GOOGLE_WEB_CLIENT_ID
    std::string facebookAppId;
    std::string privacyPolicyUrl;    // empty: the privacy-policy link opens nothing
    std::string storeUrl;            // store listing; empty: "rate now" opens nothing
    std::string analyticsUrl;        // analytics collector; empty: events stay in the data directory
    bool reminders = true;           // come-back reminders as user timers (never in headless runs)
    std::string productLabel = "Zelquin ";  // starts the client-info line; ends with one space
    std::string versionString;       // the application version (default: the build's)
    std::string revisionCode;        // the package version code (default: the build's)
    std::string logLevel = "info";   // debug, info, warn, error, off
    std::string dataDir;             // empty: $XDG_DATA_HOME/zelquin
    std::string language;            // en, fr, de, ru, es or uk; empty: the system's message language
    // Sign-in endpoints; empty: the provider's public ones, or with the embedded practice server
    // its development identity provider.
    std::string googleAuthUrl;
    std::string googleTokenUrl;
    std::string facebookAuthUrl;
    std::string facebookTokenUrl;
    std::string location;            // "lat,lon" when no location service answers, "off" for none
    bool gatewayRevokesOnLogout = false;  // the gateway has "/pub/auth/logout" (the practice one does)

    ClientSettings();

    void Register(ConfigParser& parser);
    // After parsing: drops trailing slashes from the base URLs.
    void Normalize();

    // Empty text when the settings fit together, else a one-line reason.
    std::string CheckConsistency() const;

    bool UsesEmbeddedServer() const { return gatewayUrl.empty(); }
    // One line for the log, without the platform token or any other secret.
    std::string Describe() const;

    static bool IsValidPlatformToken(std::string_view token);
    // Empty text when `url` is an http or https URL, else the reason.
    static std::string CheckUrl(const std::string& url);
};

}  // namespace zq
