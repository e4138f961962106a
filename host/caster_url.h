// Where corrections come from: ntrip://user:password@host:port/MOUNT
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vkcomm {

struct CasterUrl {
    std::string host;
    unsigned int port = 2101;
    std::string mount;  // empty: the source table
    std::string user;
    std::string password;

    // The address without user and password, for people.
    std::string shown() const;

    // Words of others, which may repeat what they were sent, with "***" for this password, as it is, as part of an
    // address and as it travels; and without the user of any address. Passwords of one or two characters stay.
    std::string withoutPassword(std::string words) const;
};

// User and password may be left out; %hh stands for a character that cannot be written. Nothing for text of
// another form, and then error says what would be right; it never repeats a password. The scheme is without case.
std::optional<CasterUrl> parseCasterUrl(std::string_view text, std::string& error);

}  // namespace vkcomm
