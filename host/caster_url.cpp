#include "host/caster_url.h"

#include "host/port_url.h"

namespace vkcomm {

namespace {

constexpr std::string_view kScheme = "ntrip://";
constexpr std::string_view kHexDigits = "0123456789abcdef";

std::size_t hexValue(char c) {
    return kHexDigits.find(c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c);
}

// Nothing for a '%' without two digits, and for control characters: these would end a line of the request.
std::optional<std::string> decoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            if (text.size() - i < 3) return std::nullopt;
            const std::size_t high = hexValue(text[i + 1]);
            const std::size_t low = hexValue(text[i + 2]);
            if (high == kHexDigits.npos || low == kHexDigits.npos) return std::nullopt;
            c = static_cast<char>(high * 16 + low);
            i += 2;
        }
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return std::nullopt;
        out += c;
    }
    return out;
}

}  // namespace

std::string CasterUrl::shown() const {
    return std::string(kScheme) + host + ":" + std::to_string(port) + "/" + mount;
}

std::optional<CasterUrl> parseCasterUrl(std::string_view text, std::string& error) {
    error = "a caster is given as ntrip://user:password@host:port/MOUNT";
    if (!text.starts_with(kScheme)) return std::nullopt;
    text.remove_prefix(kScheme.size());

    CasterUrl url;
    const std::size_t slash = std::min(text.find('/'), text.size());
    std::string_view place = text.substr(0, slash);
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
    if (const std::size_t colon = place.rfind(':'); colon != place.npos) {
        const auto port = wholeNumber(place.substr(colon + 1), 1, 65535);
        if (!port) return std::nullopt;
        url.port = static_cast<unsigned int>(*port);
        place = place.substr(0, colon);
    }
    const bool isOneWord = place.find_first_of(" \t\r\n") == place.npos;
    if (!mount || place.empty() || !isOneWord || mount->find(' ') != mount->npos) return std::nullopt;
    url.host = place;
    url.mount = *mount;
    error.clear();
    return url;
}

}  // namespace vkcomm
