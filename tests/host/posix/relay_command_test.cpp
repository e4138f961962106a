// Corrections by the command alone: a caster, a relay and a receiver, each a process.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/host/command.h"

namespace vkcomm::test {
namespace {

using testing::HasSubstr;
using testing::Not;
using RelayVerbs = Command;

TEST_F(RelayVerbs, ComplainOfWhatTheyCannotUse) {
    write("empty", "");

    const struct {
        const char* arguments;
        int status;
        const char* err;
    } cases[] = {
        {"simulate", 2, "FAMILY is required"},
        {"simulate caster", 2, "--tcp is required"},
        {"simulate caster --tcp 99999", 2, "99999 is neither PORT nor ADDRESS:PORT"},
        {"simulate caster --tcp 1.2.3.4:0", 1, "cannot listen on 1.2.3.4:0"},
        {"simulate caster --tcp 0 --user name", 2, "is not of the form NAME:PASSWORD"},
        {"simulate caster --tcp 0 --mount 'A;B'", 2, "one word without ; and /"},
        {"simulate caster --tcp 0 --file missing", 1, "missing"},
        {"simulate caster --tcp 0 --file empty --sim", 2, "excludes"},
        {"simulate caster --tcp 0 --for 1ms", 0,
         "0 streams, 0 bytes; 0 positions, 0 source tables, 0 refused"},
        {"relay ntrip://127.0.0.1:1 sim:nmea", 2, "which mount point?"},
        {"relay ntrip://127.0.0.1:1/A sim:maker --family maker", 2, "--type says which board"},
        {"relay ntrip://127.0.0.1:1/A sim:nmea --gga-every 1ms", 2, "1ms is below 1s"},
        {"relay ntrip://me:12/s3cret@127.0.0.1/A sim:nmea", 2, "/ is written as %2F"},
        {"relay me:s3cret@127.0.0.1/A sim:nmea", 2, "a caster is given as ntrip://"},
        {"relay ntrip://[::1]:1/A sim:nmea", 2, "by IPv4 only"},
        {"relay ntrip://127.0.0.1:1/A sim:nmea --leap-seconds nan", 2, "nan is no number of seconds"},
        {"relay http://127.0.0.1/A sim:nmea", 2, "ntrip://user:password@host:port/MOUNT"},
        {"sourcetable ntrip://127.0.0.1:1", 1, "refused"},
    };

    for (const auto& c : cases) {
        const Outcome outcome = run(c.arguments);
        EXPECT_EQ(outcome.status, c.status) << c.arguments;
        EXPECT_THAT(outcome.err, HasSubstr(c.err)) << c.arguments;
        EXPECT_THAT(outcome.err, Not(HasSubstr("s3cret"))) << c.arguments;
    }
}

TEST_F(RelayVerbs, CarryCorrectionsFromACasterToAReceiver) {
    const Outcome outcome = play(R"sh("$VKCOMM" simulate caster --tcp 0 --user=me:s3cret >casters 2>totals &
        caster=$!
        "$VKCOMM" simulate nmea --tcp 0 --rover --rate 5 >receivers 2>received &
        receiver=$!
        await '[ $(cat casters receivers | wc -l) -eq 3 ]'
        address=$(grep VRS casters)
        place=${address#ntrip://}
        VKCOMM sourcetable "ntrip://${place%/VRS}" --near 48,8 >table || exit 1
        VKCOMM relay "ntrip://me:wrong@$place" "$(cat receivers)" --for 30s && exit 2
        "$VKCOMM" relay "ntrip://me:s3cret@$place" "$(cat receivers)" --json >reports &
        relay=$!
        await 'grep -q "\"quality\":5" reports'
        ps -o args= -p $relay,$caster >arguments
        kill $relay; wait $relay || exit 3
        kill $caster $receiver; wait)sh");
    EXPECT_EQ(outcome.status, 0) << outcome.out << outcome.err;
    EXPECT_THAT(bytesOf("table"), HasSubstr("\n90  VRS"));
    EXPECT_THAT(outcome.err, HasSubstr("401"));
    EXPECT_THAT(bytesOf("totals"), HasSubstr("1 source tables, 1 refused"));

    nlohmann::json last;
    std::istringstream reports(bytesOf("reports"));
    for (std::string line; std::getline(reports, line);)
        last = nlohmann::json::parse(line);
    EXPECT_EQ(last["state"], "over");
    EXPECT_EQ(last["failure"], "none");
    EXPECT_EQ(last["damaged"], 0);
    EXPECT_EQ(last["dropped_bytes"], 0);
    EXPECT_EQ(last["lost_bytes"], 0);
    EXPECT_EQ(last["bytes"], last["relayed_bytes"]);
    EXPECT_GT(last["positions_sent"], 0);
    EXPECT_THAT(bytesOf("received"), HasSubstr(std::to_string(last["bytes"].get<int>()) + " received"));
    for (const char* name : {"err", "out", "reports", "totals", "arguments"}) {
        EXPECT_THAT(bytesOf(name), Not(HasSubstr("s3cret"))) << name;
        EXPECT_THAT(bytesOf(name), Not(HasSubstr("wrong"))) << name;
    }
    EXPECT_THAT(bytesOf("arguments"), HasSubstr("ntrip://me:******@"));
    EXPECT_THAT(bytesOf("arguments"), HasSubstr("--user=me:******"));
}

}  // namespace
}  // namespace vkcomm::test
