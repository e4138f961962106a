#include "host/caster_url.h"

#include <algorithm>

#include "host/byte_text.h"
#include "host/port_url.h"
#include "vkcomm/net/base64.h"
#include "vkcomm/util/hex_digit.h"

namespace vkcomm {

namespace {

constexpr std::string_view kScheme = "ntrip://";
constexpr std::string_view kAddress = "://";
constexpr std::string_view kHidden = "***";
constexpr std::size_t kShortestHidden = 3;
constexpr std::string_view kPlainSigns = "-._~";
constexpr std::string_view kHexDigits = "0123456789abcdef";

constexpr char lowered(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Nothing for a '%' without two digits, and for control characters: these would end a line of the request.
std::optional<std::string> decoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            if (text.size() - i < 3) return std::nullopt;
            const int high = hexDigit(text[i + 1]);
            const int low = hexDigit(text[i + 2]);
            if (high < 0 || low < 0) return std::nullopt;
            c = static_cast<char>(high * 16 + low);
            i += 2;
        }
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return std::nullopt;
        out += c;
    }
    return out;
}

// '/' among them: in a password it ends the place of the caster.
std::string encoded(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const char low = lowered(c);
        const bool isPlain =
            (low >= 'a' && low <= 'z') || (c >= '0' && c <= '9') || kPlainSigns.find(c) != kPlainSigns.npos;
        if (isPlain)
            out += c;
        else
            (out += '%').append({kHexDigits[byte >> 4], kHexDigits[byte & 15]});
    }
    return out;
}

bool isSameLetter(char one, char other) { return lowered(one) == lowered(other); }

// Without regard to case.
void replaceAll(std::string& text, std::string_view part, std::string_view by) {
    for (std::size_t from = 0;;) {
        const auto found = std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(),
                                       part.begin(), part.end(), isSameLetter);
        if (found == text.end()) return;
        from = static_cast<std::size_t>(found - text.begin());
        text.replace(from, part.size(), by);
        from += by.size();
    }
}

// From the "://" to the last '@'.
void cutUser(std::string& words) {
    const std::size_t scheme = words.find(kAddress);
    const std::size_t at = words.rfind('@');
    if (scheme == words.npos || at == words.npos || at < scheme) return;
    words.erase(scheme + kAddress.size(), at + 1 - scheme - kAddress.size());
}

}  // namespace

std::string CasterUrl::withoutPassword(std::string words) const {
    const std::string credentials = user + ":" + password;
    if (password.size() >= kShortestHidden)
        for (const std::string& form : {CBase64().Encode(spanOf(credentials)), password, encoded(password)})
            replaceAll(words, form, kHidden);
    cutUser(words);
    return words;
}

std::string CasterUrl::shown() const {
    return std::string(kScheme) + host + ":" + std::to_string(port) + "/" + mount;
}

std::optional<CasterUrl> parseCasterUrl(std::string_view text, std::string& error) {
    error = "a caster is given as ntrip://user:password@host:port/MOUNT";
    if (!std::ranges::equal(text.substr(0, kScheme.size()), kScheme, isSameLetter)) return std::nullopt;
    text.remove_prefix(kScheme.size());

    CasterUrl url;
    const std::size_t slash = std::min(text.find('/'), text.size());
    std::string_view place = text.substr(0, slash);
    if (text.find('@', slash) != text.npos) {
        error = "in the address of a caster / is written as %2F in a password, @ as %40 in a mount point";
        return std::nullopt;
    }
    if (place.substr(place.rfind('@') + 1).starts_with('[')) {
        error = "a caster is reached by IPv4 only: give its name or its IPv4 address";
        return std::nullopt;
    }
    const auto mount = decoded(text.substr(std::min(slash + 1, text.size())));
    // A password may hold any '@' but the last.
    if (const std::size_t at = place.rfind('@'); at != place.npos) {
        const std::string_view credentials = place.substr(0, at);
        const std::size_t colon = std::min(credentials.find(':'), credentials.size());
        const auto user = decoded(credentials.substr(0, colon));
        const auto password = decoded(credentials.substr(std::min(colon + 1, credentials.size())));
        if (!user || !password) return std::nullopt;
        url.user = *user;
        url.password = *password;
        place.remove_prefix(at + 1);
    }
    if (place.find(':') != place.npos) {
        const auto given = hostAndPort(place);
        if (!given) return std::nullopt;
        place = given->host;
        url.port = given->port;
    }
    const bool isOneWord = place.find_first_of(" \t\r\n") == place.npos;
    if (!mount || place.empty() || !isOneWord || mount->find(' ') != mount->npos) return std::nullopt;
    url.host = place;
    url.mount = *mount;
    error.clear();
    return url;
}

}  // namespace vkcomm
