#include "apps/vkcomm/caster_options.h"

#include <CLI/CLI.hpp>
#include <cstdlib>

#include "apps/vkcomm/output.h"
#include "apps/vkcomm/secret_arguments.h"
#include "apps/vkcomm/whole_file.h"

namespace vkcomm {

namespace {

constexpr const char* kPasswordVariable = "VKCOMM_NTRIP_PASSWORD";

std::string firstLine(const std::string& text) { return text.substr(0, text.find_first_of("\r\n")); }

}  // namespace

void addCasterOptions(CLI::App& verb, CasterChoice& choice) {
    verb.add_option("CASTER", choice.url, "ntrip://user:password@host:port/MOUNT")->required();
    verb.add_option("--password-file", choice.passwordFile,
                    "File whose first line is the password; without it VKCOMM_NTRIP_PASSWORD is looked at");
    verb.add_option("--ntrip", choice.version, "Version of the protocol, 1 or 2; found out when not given")
        ->check(CLI::Range(1, 2));
}

std::optional<CasterUrl> casterOf(const CasterChoice& choice) {
    std::string error;
    auto caster = parseCasterUrl(revealed(choice.url), error);
    if (!caster) {
        complain(error);
        return std::nullopt;
    }
    if (!caster->password.empty()) return caster;
    if (!choice.passwordFile.empty() && caster->user.empty()) {
        complain("a password needs a user: ntrip://user@host:port/MOUNT");
        return std::nullopt;
    }
    if (!choice.passwordFile.empty()) {
        const auto text = readWhole(choice.passwordFile);
        if (!text) return std::nullopt;
        caster->password = firstLine(*text);
    } else if (const char* password = std::getenv(kPasswordVariable); password && !caster->user.empty()) {
        caster->password = password;
    }
    return caster;
}

std::optional<NtripVersion> versionOf(const CasterChoice& choice) {
    if (choice.version == 0) return std::nullopt;
    return choice.version == 1 ? NtripVersion::k1 : NtripVersion::k2;
}

}  // namespace vkcomm
