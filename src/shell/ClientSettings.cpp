/*
 * Turns deployment options into checked settings: Register binds each option to a member of the
 * settings object, with its help text and, where the form matters, a validator. Validators share
 * one convention, an empty string for an acceptable value and otherwise the reason as text. They
 * see one value at a time, so rules across options are left to CheckConsistency, which runs after
 * parsing. Normalize then gives the two base URLs a single form, and Describe condenses the result
 * into a line for the log.
 */
#include "shell/ClientSettings.h"

#include <cstdlib>

#include "runtime/ConfigParser.h"
#include "runtime/Log.h"
#include "shell/Localisation.h"

#ifndef ZQ_VERSION
// Used only when the build defines no version. A build that does must supply a quoted string,
// because the constructor initialises a std::string from it.
#define ZQ_VERSION "0.0.0"
#endif
#ifndef ZQ_REVISION_CODE
#define ZQ_REVISION_CODE "0"
#endif

namespace zq {

namespace {
// Plain ASCII ranges, unlike std::isalnum, give the same answer in every locale and are well
// defined for negative char values, so bytes of accented UTF-8 letters are refused.
bool IsAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// CheckUrl refuses an empty string, but for these options empty is a meaningful choice, so it has
// to pass before the real check.
std::string CheckOptionalUrl(const std::string& url) { return url.empty() ? std::string() : ClientSettings::CheckUrl(url); }

void StripTrailingSlashes(std::string& url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
}
}  // namespace

// The build's values are set here rather than in the header, so they are in place as defaults
// before Register hands the members to the parser.
ClientSettings::ClientSettings() : versionString(ZQ_VERSION), revisionCode(ZQ_REVISION_CODE) {}

bool ClientSettings::IsValidPlatformToken(std::string_view token) {
    if (token.size() != 32) return false;
    for (char c : token)
        if (!IsAlnum(c)) return false;
    return true;
}

std::string ClientSettings::CheckUrl(const std::string& url) {
    const bool https = url.rfind("https://", 0) == 0;
    const bool http = url.rfind("http://", 0) == 0;
    if (!https && !http) return "must be an http:// or https:// URL";
    const std::size_t hostStart = https ? 8 : 7;
    if (url.size() <= hostStart || url[hostStart] == '/') return "must name a host";
    // Without the cast, UTF-8 bytes above 0x7f would be negative where char is signed, and would
    // be refused as control characters.
    for (char c : url)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return "must not contain spaces or control characters";
    return {};
}

// The parser writes into these members during Parse, so this object must stay alive and at the
// same address until then.
void ClientSettings::Register(ConfigParser& parser) {
    using O = ConfigParser::Options;
    parser.AddString("gateway-url", gatewayUrl, "Gateway base URL; empty starts the embedded practice server",
                     O{.validate = CheckOptionalUrl});
    parser.AddString("resources-url", resourcesUrl,
                     "Resource server base URL; empty uses the embedded practice server's",
                     O{.validate = CheckOptionalUrl});
    // Unlike the URL options, an empty value is refused here, since the check demands exactly 32
    // characters.
    parser.AddString("platform-token", platformToken, "Platform token sent to game servers (32 letters and digits)",
                     O{.secret = true, .validate = [](const std::string& v) {
                           return IsValidPlatformToken(v) ? std::string() : std::string("must be 32 letters and digits");
                       }});
    parser.AddString("ads-app-key", adsAppKey, "Advertising SDK key (9 hex digits); empty disables advertising",
                     O{.validate = [](const std::string& v) {
                           if (v.empty()) return std::string();
                           // The length is tested first and each character can only turn the
                           // result false, so "12345678g" fails on its last character despite
                           // having nine.
                           bool ok = v.size() == 9;
                           for (char c : v) ok = ok && IsHex(c);
                           return ok ? std::string() : std::string("must be 9 hexadecimal digits");
                       }});
    parser.AddString("google-web-client-id", googleWebClientId, "Google OAuth web client id for sign-in");
    parser.AddString("facebook-app-id", facebookAppId, "Facebook application id for sign-in");
    parser.AddString("privacy-policy-url", privacyPolicyUrl, "Address of the privacy-policy page",
                     O{.validate = CheckOptionalUrl});
    parser.AddString("store-url", storeUrl, "Address of the store listing (rate the game)", O{.validate = CheckOptionalUrl});
    parser.AddString("analytics-url", analyticsUrl,
                     "Analytics collector address for batched HTTPS POSTs; empty keeps events in the state folder only",
                     O{.validate = CheckOptionalUrl});
    parser.AddBool("gateway-revokes-on-logout", gatewayRevokesOnLogout,
                   "The gateway ends a session on /pub/auth/logout when the player logs out (the practice server "
                   "does, and the embedded one is always told)");
    parser.AddBool("reminders", reminders,
                   "Schedule come-back reminders as persistent user timers of the desktop session (they survive logout "
                   "and reboot); false turns them off and removes those scheduled before (headless runs never schedule)");
    parser.AddString("product-label", productLabel, "Product label at the start of the client-info line");
    parser.AddString("app-version", versionString, "Application version string");
    parser.AddString("revision-code", revisionCode, "Package version code shown beside the version");
    parser.AddString("log-level", logLevel, "Log level: debug, info, warn, error or off",
                     O{.validate = [](const std::string& v) {
                           // Only needed as ParseLevel's output; the setting itself stays text.
                           LogChannel::Level level;
                           return LogChannel::ParseLevel(v, level) ? std::string()
                                                                   : std::string("must be debug, info, warn, error or off");
                       }});
    parser.AddString("language", language, "Language of the texts (en, fr, de, ru, es, uk); empty: the system's",
                     O{.validate = [](const std::string& v) {
                         if (v.empty()) return std::string();
                         // The accepted codes come from Localisation, but the help text and the
                         // message below spell them out, so a new language means changing all
                         // three.
                         for (auto code : Localisation::LANGUAGE_CODES)
                             if (v == code) return std::string();
                         return std::string("must be en, fr, de, ru, es or uk");
                     }});
    // The member starts empty, so shownDefault supplies words for what empty stands for. The same
    // holds for the next three endpoints.
    parser.AddString("google-auth-url", googleAuthUrl, "Google sign-in authorization endpoint",
                     O{.validate = CheckOptionalUrl, .shownDefault = "Google's, or the practice provider's"});
    parser.AddString("google-token-url", googleTokenUrl, "Google sign-in token endpoint",
                     O{.validate = CheckOptionalUrl, .shownDefault = "Google's, or the practice provider's"});
    parser.AddString("facebook-auth-url", facebookAuthUrl, "Facebook sign-in authorization endpoint",
                     O{.validate = CheckOptionalUrl, .shownDefault = "Facebook's, or the practice provider's"});
    parser.AddString("facebook-token-url", facebookTokenUrl, "Facebook sign-in token endpoint",
                     O{.validate = CheckOptionalUrl, .shownDefault = "Facebook's, or the practice provider's"});
    parser.AddString("location", location,
                     "Position as \"lat,lon\" in degrees when no location service answers; \"off\" sends none",
                     O{.validate = [](const std::string& v) {
                           if (v.empty() || v == "off") return std::string();
                           const auto comma = v.find(',');
                           if (comma == std::string::npos) return std::string("must be \"lat,lon\" or off");
                           char* end = nullptr;
                           const double lat = std::strtod(v.c_str(), &end);
                           // The number must end exactly at the comma: for "48.5,2.35" both are at
                           // offset 4, while "48.5 ,2.35" is refused because parsing stops before
                           // the space. Both limits are inclusive.
                           if (end != v.c_str() + comma || lat < -90 || lat > 90) return std::string("latitude must be -90..90");
                           const char* lonText = v.c_str() + comma + 1;
                           const double lon = std::strtod(lonText, &end);
                           // An unmoved end pointer means no longitude was read, as in "48.5,".
                           // Requiring the terminator refuses trailing text, so "1,2,3" fails at
                           // its second comma. A space after the first comma passes, because
                           // strtod skips leading blanks.
                           if (end == lonText || *end != '\0' || lon < -180 || lon > 180)
                               return std::string("longitude must be -180..180");
                           return std::string();
                       }});
    parser.AddString("data-dir", dataDir,
                     "One folder for everything (preferences, account, texture cache, reports, analytics, logs); empty: "
                     "$XDG_DATA_HOME/zelquin, $XDG_CACHE_HOME/zelquin and $XDG_STATE_HOME/zelquin");
}

void ClientSettings::Normalize() {
    StripTrailingSlashes(gatewayUrl);
    StripTrailingSlashes(resourcesUrl);
}

// The rule runs one way: a resource URL without a gateway URL is accepted, and the embedded server
// is then still used as gateway.
std::string ClientSettings::CheckConsistency() const {
    // The embedded server provides both endpoints; a remote gateway needs its resource server too.
    if (!gatewayUrl.empty() && resourcesUrl.empty()) return "--resources-url must be set when --gateway-url is";
    return {};
}

std::string ClientSettings::Describe() const {
    std::string text = "gateway " + (gatewayUrl.empty() ? std::string("embedded practice server") : gatewayUrl);
    text += ", resources " + (resourcesUrl.empty() ? std::string("embedded practice server") : resourcesUrl);
    text += ", version " + versionString + " (" + revisionCode + ")";
    // Tells only whether the token equals the default, never its text; a token explicitly
    // configured to the default value also reads "built-in".
    text += ", platform token " + std::string(platformToken == DEFAULT_PLATFORM_TOKEN ? "built-in" : "configured");
    return text;
}

}  // namespace zq
