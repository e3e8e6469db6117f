#include "server/IdentityProvider.h"

#include "server/ServerLog.h"
#include "server/TokenSigner.h"
#include "server/Utf8Text.h"

#include <openssl/evp.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>

namespace zq::server {

namespace {
spdlog::logger& LOG() { return ServerLog::Get("IdentityProvider"); }

constexpr std::size_t MAX_FIELD_BYTES = 512;

// Both kinds of quote are escaped as well, so the result can stand inside a quoted attribute, as
// in the hidden fields of Page, and not just in text.
std::string HtmlEscape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out.push_back(c);
        }
    }
    return out;
}

std::string UrlEncode(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The bytes must be unsigned: a negative char would break both isalnum and the table index. A
    // space (0x20) gives hex[2] and hex[0], so %20, and a multi-byte UTF-8 character becomes one
    // escape per byte.
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

// Both bounds are inclusive. Besides the base64url alphabet it accepts . and ~, which PKCE allows
// in a code verifier, so the same check serves the challenge and the verifier.
bool IsBase64UrlText(const std::string& s, std::size_t min, std::size_t max) {
    if (s.size() < min || s.size() > max) return false;
    return std::all_of(s.begin(), s.end(),
                       [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~'; });
}

// The PKCE transform: the raw SHA-256 digest in base64url. Token compares it with the stored
// challenge, and Decide uses it to derive subjects.
std::string S256(const std::string& verifier) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(verifier.data(), verifier.size(), digest, &len, EVP_sha256(), nullptr);
    return TokenSigner::Base64Url(std::string(reinterpret_cast<char*>(digest), len));
}

// A display name: trimmed, 1..64 bytes, no control characters.
std::optional<std::string> CleanName(std::string name) {
    auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    name.erase(name.begin(), std::find_if(name.begin(), name.end(), notSpace));
    name.erase(std::find_if(name.rbegin(), name.rend(), notSpace).base(), name.end());
    if (name.empty() || name.size() > IdentityProvider::MAX_NAME_BYTES || !Utf8Text::IsValid(name)) return std::nullopt;
    if (auto units = Utf8Text::Utf16Length(name); !units || *units > IdentityProvider::MAX_NAME_UNITS) return std::nullopt;
    if (std::any_of(name.begin(), name.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; })) return std::nullopt;
    return name;
}

HttpExchange::Response Html(int status, const std::string& body) {
    HttpExchange::Response r;
    r.status = status;
    r.contentType = "text/html; charset=utf-8";
    r.body = body;
    // Keeps the page, which carries the parameters of one sign-in, out of browser caches.
    r.headers["Cache-Control"] = "no-store";
    r.headers["X-Frame-Options"] = "DENY";
    // The decision's redirect goes to the client's loopback listener: browsers hold redirects
    // after a form to form-action too.
    r.headers["Content-Security-Policy"] =
        "default-src 'none'; style-src 'unsafe-inline'; form-action 'self' http://127.0.0.1:* http://localhost:* "
        "http://[::1]:*";
    return r;
}

HttpExchange::Response JsonReply(int status, const nlohmann::json& body) {
    HttpExchange::Response r;
    r.status = status;
    r.body = body.dump();
    r.headers["Cache-Control"] = "no-store";
    return r;
}

// Shows the problem here rather than redirecting, because the redirect address may be the very
// parameter that was refused.
HttpExchange::Response ErrorPage(const std::string& why) {
    return Html(400,
                "<!doctype html><html><head><meta charset=\"utf-8\"><title>Sign-in error</title></head><body>"
                "<h1>Sign-in error</h1><p>" +
                    HtmlEscape(why) + "</p></body></html>");
}

struct AuthParams {
    std::string clientId, redirectUri, state, challenge;
};

// The parameters of an authorization request, from the query (page) or the form (decision).
std::optional<AuthParams> ReadParams(const std::function<std::string(const std::string&)>& get, std::string& why) {
    AuthParams p{get("client_id"), get("redirect_uri"), get("state"), get("code_challenge")};
    if (get("response_type") != "code") why = "response_type must be code";
    else if (!Utf8Text::IsValid(p.clientId) || !Utf8Text::IsValid(p.state)) why = "parameters must be UTF-8 text";
    else if (p.clientId.empty() || p.clientId.size() > 200) why = "bad client_id";
    else if (!IdentityProvider::IsLoopbackRedirect(p.redirectUri)) why = "redirect_uri must be a loopback http address";
    else if (p.state.size() > MAX_FIELD_BYTES) why = "state is too long";
    else if (get("code_challenge_method") != "S256") why = "code_challenge_method must be S256";
    else if (!IsBase64UrlText(p.challenge, 43, 128)) why = "bad code_challenge";
    else return p;
    return std::nullopt;
}
}  // namespace

// Grant expiry and token times are all read from this one clock, in whole seconds, so it must be
// callable.
IdentityProvider::IdentityProvider(const TokenSigner& s, std::function<std::int64_t()> now)
    : signer_(s), nowSec_(std::move(now)) {}

bool IdentityProvider::IsLoopbackRedirect(const std::string& uri) {
    if (uri.size() > MAX_FIELD_BYTES) return false;
    for (const char* host : {"http://127.0.0.1:", "http://[::1]:", "http://localhost:"}) {
        const std::string prefix = host;
        // rfind with position 0 tests only the start of the string, so a loopback address further
        // inside the URI does not count.
        if (uri.rfind(prefix, 0) != 0) continue;
        std::size_t i = prefix.size(), digits = 0;
        while (i < uri.size() && std::isdigit(static_cast<unsigned char>(uri[i]))) ++i, ++digits;
        if (digits == 0 || digits > 5) return false;
        if (i < uri.size() && uri[i] != '/') return false;
        // No fragment, no user info tricks, no whitespace.
        return std::none_of(uri.begin(), uri.end(),
                            [](unsigned char c) { return c <= 0x20 || c == '#' || c == '@' || c == '\\'; });
    }
    return false;
}

std::optional<HttpExchange::Response> IdentityProvider::Handle(const HttpExchange::Request& req) {
    const std::string path = req.Path();
    // An empty result tells the caller that the path belongs to someone else. Under the prefix
    // there is always a reply, if only a 404.
    if (path.rfind(PATH_PREFIX, 0) != 0) return std::nullopt;
    const std::string rest = path.substr(std::string(PATH_PREFIX).size());
    const auto slash = rest.find('/');
    // For google/authorize the slash is at 6, giving google and authorize. Without a slash the
    // whole rest is the provider and the action is empty, which ends in the 404 below.
    const std::string provider = rest.substr(0, slash);
    const std::string action = slash == std::string::npos ? "" : rest.substr(slash + 1);
    if (provider != "google" && provider != "facebook") return Html(404, "not found\n");
    if (action == "authorize" && req.method == "GET") return Page(req, provider);
    if (action == "authorize" && req.method == "POST") return Decide(req, provider);
    if (action == "token" && req.method == "POST") return Token(req, provider);
    return Html(404, "not found\n");
}

HttpExchange::Response IdentityProvider::Page(const HttpExchange::Request& req, const std::string& provider) {
    std::string why;
    auto p = ReadParams([&](const std::string& k) { return req.Query(k); }, why);
    if (!p) return ErrorPage(why);
    const std::string title = provider == "google" ? "Google" : "Facebook";
    auto hidden = [](const char* name, const std::string& value) {
        return std::string("<input type=\"hidden\" name=\"") + name + "\" value=\"" + HtmlEscape(value) + "\">";
    };
    std::string html =
        "<!doctype html><html><head><meta charset=\"utf-8\"><title>Practice sign-in: " + title +
        "</title></head>"
        "<body style=\"font-family:sans-serif;max-width:28em;margin:3em auto\">"
        "<h1>Practice sign-in (" +
        title +
        ")</h1>"
        "<p>This development provider signs you in to the practice server. Pick a name or type one.</p>"
        "<form method=\"post\" action=\"" +
        std::string(PATH_PREFIX) + provider + "/authorize\">" + hidden("response_type", "code") +
        hidden("client_id", p->clientId) + hidden("redirect_uri", p->redirectUri) + hidden("state", p->state) +
        hidden("code_challenge", p->challenge) + hidden("code_challenge_method", "S256") +
        "<p><label>Name <input id=\"name\" name=\"name\" list=\"names\" maxlength=\"32\" required></label>"
        "<datalist id=\"names\"><option value=\"Ann\"><option value=\"Bob\"><option value=\"Chloe\"></datalist></p>"
        "<p><button id=\"approve\" name=\"decision\" value=\"approve\">Approve</button> "
        "<button id=\"deny\" name=\"decision\" value=\"deny\" formnovalidate>Deny</button></p>"
        "</form></body></html>";
    return Html(200, html);
}

HttpExchange::Response IdentityProvider::Decide(const HttpExchange::Request& req, const std::string& provider) {
    std::string why;
    auto p = ReadParams([&](const std::string& k) { return req.Form(k); }, why);
    if (!p) return ErrorPage(why);
    const char* sep = p->redirectUri.find('?') == std::string::npos ? "?" : "&";
    HttpExchange::Response redirect;
    redirect.status = 302;
    redirect.contentType = "text/plain; charset=utf-8";
    redirect.headers["Cache-Control"] = "no-store";
    if (req.Form("decision") != "approve") {
        redirect.headers["Location"] = p->redirectUri + sep + "error=access_denied&state=" + UrlEncode(p->state);
        LOG().info("Practice {} sign-in denied", provider);
        return redirect;
    }
    auto name = CleanName(req.Form("name"));
    if (!name) return ErrorPage("A name of 1 to 32 characters is needed (no control characters); go back and pick a shorter one");
    Grant grant{provider,
                p->clientId,
                p->redirectUri,
                p->challenge,
                "",
                *name,
                nowSec_() + CODE_LIFETIME_SEC,
                HttpExchange::AddressKey(req.remoteAddress),
                0};
    // One stable subject per provider and name, so signing in again finds the same account.
    grant.subject = S256(provider + "\n" + *name).substr(0, 22);
    const std::string code = TokenSigner::RandomId(24);
    {
        std::lock_guard lock(mutex_);
        const std::int64_t now = nowSec_();
        // Expired grants go oldest first; they are in order of expiry too.
        while (!grantOrder_.empty()) {
            auto oldest = grants_.find(grantOrder_.begin()->second);
            if (oldest->second.expiresSec > now) break;
            DropGrant(oldest);
        }
        AddGrant(code, std::move(grant));
    }
    redirect.headers["Location"] = p->redirectUri + sep + "code=" + code + "&state=" + UrlEncode(p->state);
    LOG().info("Practice {} sign-in approved", provider);
    return redirect;
}

HttpExchange::Response IdentityProvider::Token(const HttpExchange::Request& req, const std::string& provider) {
    auto refuse = [](const char* error) { return JsonReply(400, {{"error", error}}); };
    if (req.Form("grant_type") != "authorization_code") return refuse("unsupported_grant_type");
    const std::string code = req.Form("code");
    if (code.empty() || code.size() > MAX_FIELD_BYTES) return refuse("invalid_request");
    Grant grant;
    {
        std::lock_guard lock(mutex_);
        auto it = grants_.find(code);
        if (it == grants_.end()) return refuse("invalid_grant");
        grant = it->second;
        DropGrant(it);  // single use, even when what follows fails
    }
    const std::string verifier = req.Form("code_verifier");
    if (grant.provider != provider || grant.expiresSec <= nowSec_() || grant.clientId != req.Form("client_id") ||
        grant.redirectUri != req.Form("redirect_uri") || !IsBase64UrlText(verifier, 43, 128) ||
        S256(verifier) != grant.challenge) {
        LOG().warn("Practice {} token request refused", provider);
        return refuse("invalid_grant");
    }
    const std::int64_t now = nowSec_();
    nlohmann::json payload{{"iss", ISSUER},
                           {"aud", grant.clientId},
                           {"sub", grant.subject},
                           {"name", grant.name},
                           {"iat", now},
                           {"nbf", now},
                           {"exp", now + TOKEN_LIFETIME_SEC},
                           {"jti", TokenSigner::RandomId(12)},
                           {"typ", provider == "google" ? "google_id" : "facebook_access"}};
    const std::string token = signer_.Sign(payload);
    nlohmann::json reply{{"token_type", "Bearer"}, {"expires_in", TOKEN_LIFETIME_SEC}};
    if (provider == "google") reply["id_token"] = token;
    else reply["access_token"] = token;
    return JsonReply(200, reply);
}

void IdentityProvider::AddGrant(const std::string& code, Grant grant) {
    auto& mine = grantsByAddress_[grant.address];
    if (mine.size() >= MAX_GRANTS_PER_ADDRESS) {
        LOG().debug("Practice sign-in: an address has {} pending sign-ins; its oldest is dropped", mine.size());
        DropGrant(grants_.find(mine.begin()->second));
    }
    if (grants_.size() >= MAX_GRANTS) DropGrant(grants_.find(grantOrder_.begin()->second));
    grant.order = nextOrder_++;
    grantOrder_[grant.order] = code;
    grantsByAddress_[grant.address][grant.order] = code;
    grants_[code] = std::move(grant);
}

void IdentityProvider::DropGrant(std::map<std::string, Grant>::iterator it) {
    grantOrder_.erase(it->second.order);
    auto mine = grantsByAddress_.find(it->second.address);
    if (mine != grantsByAddress_.end()) {
        mine->second.erase(it->second.order);
        if (mine->second.empty()) grantsByAddress_.erase(mine);
    }
    grants_.erase(it);
}

std::optional<IdentityProvider::Identity> IdentityProvider::RedeemProviderToken(const std::string& provider,
                                                                                const std::string& token) {
    const std::int64_t now = nowSec_();
    auto payload = signer_.Verify(token, now);
    if (!payload) return std::nullopt;
    auto text = [&](const char* key) {
        auto it = payload->find(key);
        return it != payload->end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    const std::string typ = provider == "google" ? "google_id" : provider == "facebook" ? "facebook_access" : "";
    if (typ.empty() || text("typ") != typ || text("iss") != ISSUER || text("sub").empty() || text("jti").empty())
        return std::nullopt;
    std::lock_guard lock(mutex_);
    if (redeemed_.size() > 2 * redeemedAtLastPrune_ + 1024) {
        for (auto it = redeemed_.begin(); it != redeemed_.end();) it = it->second <= now ? redeemed_.erase(it) : std::next(it);
        redeemedAtLastPrune_ = redeemed_.size();
    }
    if (!redeemed_.emplace(text("jti"), (*payload)["exp"].get<std::int64_t>()).second) {
        LOG().warn("Practice {} token presented again; refused", provider);
        return std::nullopt;
    }
    return Identity{text("sub"), text("name")};
}

}  // namespace zq::server
