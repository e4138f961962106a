#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/caster_url.h"
#include "host/ntrip_reply.h"
#include "host/port_url.h"
#include "host/rtcm3_scanner.h"
#include "host/source_table.h"
#include "tests/has_pattern.h"
#include "tests/host/recordings.h"

namespace vkcomm {
namespace {

struct Answer {
    NtripOutcome outcome;
    std::string body;
    std::string text;
    bool ended;
};

// The reply as it comes in pieces of that many bytes.
Answer answerOf(std::string_view bytes, std::size_t piece) {
    NtripReply reply;
    Answer answer{};
    for (; !bytes.empty(); bytes.remove_prefix(std::min(piece, bytes.size())))
        reply.feed(bytes.substr(0, piece), answer.body);
    answer.outcome = reply.outcome();
    answer.text = reply.text();
    answer.ended = reply.ended();
    return answer;
}

TEST(NtripReply, UnderstandsEveryCaster) {
    const std::string letters(64, 'f');

    struct Case {
        const char* name;
        std::string reply;
        NtripOutcome outcome;
        std::string body;
    };
    using enum NtripOutcome;
    const std::vector<Case> cases{
        {"version 1, one line end", "ICY 200 OK\r\n\xD3\x01", kStream, "\xD3\x01"},
        {"version 1, two line ends", "ICY 200 OK\r\n\r\n\xD3\x01", kStream, "\xD3\x01"},
        {"version 1, nothing yet", "ICY 200 OK\r\n", kStream, ""},
        {"version 1 with fields", "ICY 200 OK\r\nServer: x\r\nNtrip-Version: 1\r\n\r\n\xD3", kStream, "\xD3"},
        {"version 1, RTCM 2 in letters", "ICY 200 OK\r\nfY@b", kStream, "fY@b"},
        {"version 1, RTCM 2 like a long word", "ICY 200 OK\r\n" + letters, kStream, letters},
        {"version 2", "HTTP/1.1 200 OK\r\nContent-Type: gnss/data\r\n\r\n\xD3\x02", kStream, "\xD3\x02"},
        {"version 2 in chunks",
         "HTTP/1.1 200 OK\r\ntransfer-ENCODING:  "
         "chunked\r\n\r\n3;x=1\r\nabc\r\n0a\r\n0123456789\r\n0\r\n\r\n",
         kStream, "abc0123456789"},
        {"a chunk that is too long", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabc\r\n",
         kMalformed, "ab"},
        {"a chunk without size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n-1\r\n", kMalformed,
         ""},
        {"source table", "SOURCETABLE 200 OK\r\nServer: x\r\n\r\nSTR;A;\r\n", kSourceTable, "STR;A;\r\n"},
        {"source table, version 2", "HTTP/1.1 200 OK\r\nContent-Type: gnss/sourcetable\r\n\r\nCAS",
         kSourceTable, "CAS"},
        {"line ends of both kinds", "HTTP/1.1 200 OK\r\nServer: x\n\r\n\xD3", kStream, "\xD3"},
        {"source table without empty line", "SOURCETABLE 200 OK\r\nSTR;A;\r\n", kSourceTable, "STR;A;\r\n"},
        {"wrong password", "HTTP/1.0 401 Unauthorized\r\n\r\nno", kUnauthorized, ""},
        {"wrong password, version 1", "ERROR - Bad Password\r\n", kUnauthorized, ""},
        {"unknown mount point", "ERROR - Mount Point Taken or Invalid\r\n", kNotFound, ""},
        {"not found", "HTTP/1.1 404 Not Found\r\n\r\n", kNotFound, ""},
        {"busy", "HTTP/1.1 503 Busy\r\n\r\n", kRefused, ""},
        {"moved", "HTTP/1.1 302 Found\r\nLocation: http://other:2101/A\r\n\r\n", kRedirected, ""},
        {"no status", "HTTP/1.1 OK\r\n\r\n", kMalformed, ""},
        {"no caster", "SSH-2.0-OpenSSH_9\r\n", kMalformed, ""},
        {"half a head", "HTTP/1.1 200 OK\r\nServer: x\r\n", kWaiting, ""},
        {"a head without end", "HTTP/1.1 200 OK\r\nX: " + std::string(17000, 'x'), kMalformed, ""},
        {"a status on the next line", "ICY \r\n 200 OK\r\n", kMalformed, ""},
        {"a field with too long a name", "ICY 200 OK\r\n" + letters + ": x\r\n", kStream,
         letters + ": x\r\n"},
        {"a field that is too long", "ICY 200 OK\r\nX: " + std::string(1100, 'x') + "\r\n", kStream,
         "X: " + std::string(1100, 'x') + "\r\n"},
    };
    for (const Case& c : cases)
        for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, c.reply.size()}) {
            const Answer answer = answerOf(c.reply, piece);
            EXPECT_EQ(answer.outcome, c.outcome) << c.name << ", pieces of " << piece;
            EXPECT_EQ(answer.body, c.body) << c.name << ", pieces of " << piece;
        }
    EXPECT_EQ(answerOf(cases[19].reply, 5).text, "http://other:2101/A");
    EXPECT_TRUE(answerOf(cases[7].reply, 5).ended);
}

TEST(NtripReply, RequestsAreThoseOfTheProtocol) {
    std::string error;
    const auto caster = parseCasterUrl("ntrip://user:pass@example.org/MNT", error);
    ASSERT_TRUE(caster) << error;
    EXPECT_THAT(ntripRequest(*caster, NtripVersion::k1),
                test::IsPattern("GET /MNT HTTP/1.0\r\nUser-Agent: NTRIP VKComm/[0-9.]+\r\n"
                                "Authorization: Basic dXNlcjpwYXNz\r\n\r\n"));
    EXPECT_THAT(ntripRequest(*caster, NtripVersion::k2, "$GPGGA*00\r\n"),
                test::IsPattern("GET /MNT HTTP/1.1\r\nHost: example.org:2101\r\nNtrip-Version: Ntrip/2.0\r\n"
                                "User-Agent: NTRIP VKComm/[0-9.]+\r\nAuthorization: Basic dXNlcjpwYXNz\r\n"
                                "Ntrip-GGA: .GPGGA.00\r\nConnection: close\r\n\r\n"));
}

TEST(CasterUrl, TakesItsFormsAndNoOther) {
    struct Case {
        const char* text;
        const char* parts;  // host port mount user password
    };

    for (const Case& c : {
             Case{"ntrip://a.b:80/M", "a.b 80 M  "},
             Case{"ntrip://a.b", "a.b 2101   "},
             Case{"ntrip://me:p%40s%3As@a/M", "a 2101 M me p@s:s"},
             Case{"ntrip://me@x:y@a:1/", "a 1  me@x y"},
             Case{"NTRIP://a/M", "a 2101 M  "},
             Case{"ntrip://a/M%40b", "a 2101 M@b  "},
             Case{"ntrip://me:12/x@h/M", ""},
             Case{"ntrip://me:/x@h", ""},
             Case{"http://a/M", ""},
             Case{"ntrip:///M", ""},
             Case{"ntrip://[::1]:2101/M", ""},
             Case{"ntrip://a:0/M", ""},
             Case{"ntrip://a:65536/M", ""},
             Case{"ntrip://a/M%0d%0aX", ""},
             Case{"ntrip://me:%zz@a/M", ""},
             Case{"ntrip://a/M N", ""},
         }) {
        std::string error;
        const auto url = parseCasterUrl(c.text, error);
        const std::string parts = url ? url->host + " " + std::to_string(url->port) + " " + url->mount + " " +
                                            url->user + " " + url->password
                                      : "";
        EXPECT_EQ(parts, c.parts) << c.text;
        EXPECT_EQ(error.empty(), url.has_value());
        EXPECT_EQ(error.find("p%40"), std::string::npos);
    }
}

TEST(PortUrl, TakesItsFormsAndNoOther) {
    struct Case {
        const char* text;
        UrlKind kind;
        const char* target;
        unsigned int number;
    };

    std::string error;
    for (const Case& c : {
             Case{"serial:/dev/ttyUSB0?baud=115200", UrlKind::kSerial, "/dev/ttyUSB0", 0},
             Case{"com:3", UrlKind::kCom, "", 3},
             Case{"bt:00-11:22.aA:BB:cc", UrlKind::kBluetooth, "", 0},
             Case{"tcp://192.168.1.20:5017", UrlKind::kTcp, "192.168.1.20", 5017},
             Case{"file:a b.bin?speed=max", UrlKind::kFile, "a b.bin", 0},
             Case{"sim:oem4?rate=5&seed=7", UrlKind::kSimulated, "oem4", 0},
#ifndef _WIN32
             Case{"/dev/null", UrlKind::kSerial, "/dev/null", 0},
#endif
             Case{"C:stream.bin", UrlKind::kFile, "C:stream.bin", 0},
         }) {
        const auto url = parsePortUrl(c.text, error);
        ASSERT_TRUE(url) << error;
        EXPECT_EQ(url->kind, c.kind) << c.text;
        EXPECT_EQ(url->target, c.target) << c.text;
        EXPECT_EQ(url->number, c.number) << c.text;
    }
    EXPECT_EQ(parsePortUrl("bt:00-11:22.aA:BB:cc", error)->address[3], 0xAA);
    for (const char* wrong :
         {"", "com:0", "com:256", "com:x", "bt:00:11:22:33:44", "bt:00:11:22:33:44:5g", "tcp://host",
          "tcp://:1", "tcp://h:65536", "tcp:h:1", "serial:", "serial:/dev/x?baud=fast",
          "serial:/dev/x?parity=odd", "file:a?speed=0", "sim:oem4?rate=nan", "gopher://x"}) {
        error.clear();
        EXPECT_FALSE(parsePortUrl(wrong, error)) << wrong;
        EXPECT_FALSE(error.empty()) << wrong;
    }
}

// A message with a number and two bytes more.
std::string message(int number) {
    std::string frame("\xD3\x00\x04", 3);
    frame += static_cast<char>(number >> 4);
    frame += static_cast<char>(number << 4);
    frame += "xy";
    const std::uint32_t crc = crc24q(frame);
    for (const int shift : {16, 8, 0})
        frame += static_cast<char>(crc >> shift);
    return frame;
}

std::vector<CorrectionBlock> scanned(Rtcm3Scanner& scanner, std::string_view bytes, std::size_t piece) {
    std::vector<CorrectionBlock> blocks;
    for (; !bytes.empty(); bytes.remove_prefix(std::min(piece, bytes.size())))
        scanner.feed(bytes.substr(0, piece), blocks);
    scanner.flush(blocks);
    return blocks;
}

TEST(Rtcm3Scanner, CutsBetweenMessagesAndLosesNothing) {
    EXPECT_EQ(crc24q("123456789"), 0xCDE703U);
    std::string damaged = message(1006);
    damaged[5] ^= 1;
    const std::string stream = "noise" + message(1004) + "\xD3" + message(1012) + damaged + message(1033) +
                               message(1004).substr(0, 6);
    for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, stream.size()}) {
        Rtcm3Scanner scanner;
        std::string joined;
        std::vector<int> messages;
        for (const CorrectionBlock& block : scanned(scanner, stream, piece)) {
            joined += block.bytes;
            if (block.message >= 0) messages.push_back(block.message);
        }
        EXPECT_EQ(joined, stream);
        EXPECT_EQ(messages, (std::vector<int>{1004, 1012, 1033}));
        EXPECT_EQ(scanner.badChecks(), 1U);
    }
}

TEST(Rtcm3Scanner, HoldsNothingBackOutOfStep) {
    Rtcm3Scanner scanner;
    std::vector<CorrectionBlock> blocks;
    const auto given = [&](const std::string& bytes) {
        std::string joined;
        blocks.clear();
        scanner.feed(bytes, blocks);
        for (const CorrectionBlock& block : blocks)
            joined += block.bytes;
        return joined;
    };
    const std::string other = "\x02\x93 like a frame: \xD3\x03\xFF!";
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(given(other), other);
    EXPECT_EQ(scanner.badChecks(), 0U);
    given(std::string(Rtcm3Scanner::kLongestFrame, '.'));

    const std::string one = message(1004);
    EXPECT_EQ(given(one.substr(0, 4)), one.substr(0, 4)) << "nothing is known of the stream yet";
    EXPECT_EQ(given(one.substr(4)), one.substr(4));
    EXPECT_EQ(blocks.back().message, 1004);
    EXPECT_EQ(given(one.substr(0, 4)), "");
    EXPECT_EQ(given(one.substr(4) + "\xD3"), one);
    EXPECT_EQ(given(std::string(Rtcm3Scanner::kMostOthers, '.')).size(), Rtcm3Scanner::kMostOthers + 1);
    EXPECT_EQ(given("\xD3\x03"), "\xD3\x03") << "no messages any more";
    EXPECT_EQ(scanner.counts(), (std::map<int, std::uint64_t>{{1004, 2}}));
}

TEST(SourceTable, ReadsStreamsAndSortsByDistance) {
    SourceTable table = parseSourceTable(
        "CAS;x\r\nSTR;FAR;Far;RTCM 3.1;;2;GPS;N;AUS;-33.9;208.8;0;0;g;none;N;N;0;\r\nSTR;NOWHERE\r\n"
        "STR;BRUS0;Brussels;RTCM 3;1004(1);2;GPS+GLO;EUREF;BEL;50.80;4.36;1;1;g;none;B;Y;500;ROB\n"
        "ENDSOURCETABLE\r\nSTR;BEHIND;\r\n");
    ASSERT_EQ(table.streams.size(), 3U);
    EXPECT_TRUE(table.isWhole);
    sortByDistance(table, 52.5, 13.4);
    const SourceEntry& nearest = table.streams[0];
    EXPECT_EQ(nearest.mount + nearest.format + nearest.authentication, "BRUS0RTCM 3B");
    EXPECT_TRUE(nearest.wantsPosition && nearest.isNetwork && nearest.hasFee);
    EXPECT_NEAR(*table.streams[1].longitude, -151.2, 1e-9);
    EXPECT_NEAR(kilometresBetween(52.5, 13.4, 50.8, 4.36), 650.0, 10.0);
    EXPECT_EQ(table.streams[2].mount, "NOWHERE");
}

class CorrectionRecordings : public test::RecordingTest {};

// What follows the remarks that head a file.
std::string session(const std::string& name) {
    std::string bytes = test::recording("corrections/" + name);
    while (bytes.starts_with('#'))
        bytes.erase(0, bytes.find('\n') + 1);
    return bytes;
}

TEST_F(CorrectionRecordings, CastersAreUnderstood) {
    const std::string asked = session("gpsd_naujoks-ntrip.log");
    const Answer version1 = answerOf(asked.substr(asked.find("ICY")), 100);
    EXPECT_EQ(version1.outcome, NtripOutcome::kStream);
    EXPECT_EQ(asked.substr(asked.size() - version1.body.size()), version1.body);
    EXPECT_GT(version1.body.size(), 1000U);

    const Answer withFields = answerOf(session("swift_trimble.rtcm"), 64);
    EXPECT_EQ(withFields.outcome, NtripOutcome::kStream);
    EXPECT_EQ(withFields.body.substr(0, 1), "\xD3");

    const Answer table = answerOf(session("gpsd_ntrip_sourcetable.log"), 100);
    EXPECT_EQ(table.outcome, NtripOutcome::kSourceTable);
    EXPECT_EQ(parseSourceTable(table.body).streams.size(), 4U);
}

TEST_F(CorrectionRecordings, MessagesAreCounted) {
    struct Case {
        const char* file;
        std::map<int, std::uint64_t> counts;
    };

    for (const Case& c : {
             Case{"gpsd_rtcm3-2.log", {{1012, 84}, {1004, 83}, {1033, 8}, {1008, 8}, {1006, 8}, {1013, 8}}},
             Case{"gpsd_rtcm3-3.log", {{1004, 166}, {1006, 17}, {1008, 17}}},
         }) {
        Rtcm3Scanner scanner;
        scanned(scanner, test::recording(std::string("corrections/") + c.file), 1000);
        EXPECT_EQ(scanner.counts(), c.counts) << c.file;
    }
}

}  // namespace
}  // namespace vkcomm
