#include "host/ntrip_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/net/fake_network.h"

namespace vkcomm {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;
using Texts = std::vector<std::string>;

constexpr const char* kGga = "$GPGGA,120000.00,4800.0000,N,01100.0000,E,1,08,1.0,500.0,M,47.0,M,,*51\r\n";

CasterUrl casterOf(const std::string& text) {
    std::string error;
    return parseCasterUrl(text, error).value();
}

// A message of RTCM 3 with a number and size bytes more.
std::string message(int number, std::size_t size) {
    std::string frame{'\xD3', static_cast<char>((size + 2) >> 8), static_cast<char>(size + 2)};
    frame += {static_cast<char>(number >> 4), static_cast<char>(number << 4)};
    frame.append(size, '\x5A');
    const std::uint32_t crc = crc24q(frame);
    for (const int shift : {16, 8, 0})
        frame += static_cast<char>(crc >> shift);
    return frame;
}

// Drives a dialogue by hand: what it does stands in log, "connect", "hang up", "GET /M HTTP/1.1", "GGA" and the names of
// events and failures.
class Talk {
public:
    explicit Talk(const std::string& url, NtripOptions options = {})
        : dialogue(casterOf(url), seeded(options)) {
        dialogue.start(now);
        look();
    }

    void connect() {
        dialogue.connected(now, position());
        look();
    }

    // The reply in pieces of that many bytes, all at the same time.
    void reply(std::string_view bytes, std::size_t piece = 1 << 20) {
        for (; !bytes.empty(); bytes.remove_prefix(std::min(piece, bytes.size()))) {
            dialogue.received(bytes.substr(0, piece), now);
            look();
        }
    }

    void close() {
        dialogue.closed(now);
        look();
    }

    void fail(NtripFailure failure) {
        dialogue.failed(failure, "the system's words", now);
        look();
    }

    // Lets time pass by the dialogue's own alarms.
    void pass(std::chrono::milliseconds time) {
        const auto end = now + time;
        while (dialogue.dueAt() && *dialogue.dueAt() <= end) {
            now = std::max(now, *dialogue.dueAt());
            dialogue.passTime(now, position());
            look();
        }
        now = end;
    }

    // What was done since the last call.
    Texts done() { return std::exchange(log, {}); }

    NtripDialogue dialogue;
    std::chrono::milliseconds now{1'000'000};
    bool hasFix = false;
    Texts log;
    std::string corrections;
    std::vector<std::chrono::milliseconds> pauses;
    std::string lastText;

private:
    static NtripOptions seeded(NtripOptions options) {
        options.seed = 1;
        return options;
    }

    NtripDialogue::Position position() const {
        return [fix = hasFix] { return fix ? std::string(kGga) : std::string(); };
    }

    void look() {
        const NtripOutput output = dialogue.takeOutput();
        for (const CorrectionBlock& block : output.blocks)
            corrections += block.bytes;
        for (const NtripEvent& event : output.events) {
            EXPECT_THAT(event.text, Not(HasSubstr("secret")));
            lastText = event.text;
            if (event.notice == NtripNotice::kFailed) pauses.push_back(event.pause);
            log.push_back(nameOf(event));
        }
        for (const NtripStep& step : output.steps)
            log.push_back(nameOf(step));
    }

    static std::string nameOf(const NtripStep& step) {
        if (step.kind == NtripStep::Kind::kConnect) return "connect";
        if (step.kind == NtripStep::Kind::kDisconnect) return "hang up";
        return step.bytes == kGga ? "GGA" : step.bytes.substr(0, step.bytes.find('\r'));
    }

    static std::string nameOf(const NtripEvent& event) {
        constexpr std::string_view names[] = {"connecting", "accepted", "streaming", "wants a position",
                                              "failed",     "table",    "given up"};
        std::string name(names[static_cast<std::size_t>(event.notice)]);
        return event.failure == NtripFailure::kNone ? name
                                                    : name + " " + std::string(failureName(event.failure));
    }
};

NtripOptions version(NtripVersion version) {
    NtripOptions options;
    options.version = version;
    return options;
}

TEST(NtripDialogue, EveryReplyHasItsOutcome) {
    enum End { kClose, kStall, kBreak };

    struct Case {
        const char* name;
        std::string reply;
        End end;
        Texts done;  // behind the request, until the pause or the end
        std::string corrections;
    };

    const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    const std::string one = message(1004, 20);
    const std::string endless = "HTTP/1.1 200 OK\r\nX: " + std::string(10'000'000, 'x');
    std::string fields;
    while (fields.size() <= NtripReply::kLongestHead)
        fields += "X-Field: more\r\n";
    const Texts streams{"accepted", "streaming"};
    const auto streamsThen = [&streams](const char* what) {
        Texts done = streams;
        done.insert(done.end(), {what, "hang up"});
        return done;
    };
    const std::vector<Case> cases{
        {"closed at once", "", kClose, {"failed closed-early", "hang up"}, ""},
        {"closed within the head", "HTTP/1.1 200 O", kClose, {"failed closed-early", "hang up"}, ""},
        {"broken within the head", "ICY", kBreak, {"failed closed-early", "hang up"}, ""},
        {"no reply", "", kStall, {"failed no-reply", "hang up"}, ""},
        {"half a reply", "HTTP/1.1 200 OK\r\n", kStall, {"failed no-reply", "hang up"}, ""},
        {"a head of 10 MB", endless, kStall, {"given up malformed", "hang up"}, ""},
        {"no caster", "220 mail\r\n", kStall, {"given up malformed", "hang up"}, ""},
        {"a web page",
         "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n<html>",
         kStall,
         {"given up malformed", "hang up"},
         ""},
        {"wrong password",
         "HTTP/1.1 401 Unauthorized\r\n\r\n",
         kStall,
         {"given up unauthorized", "hang up"},
         ""},
        {"unknown", "HTTP/1.1 404 Not Found\r\n\r\n", kStall, {"given up not-found", "hang up"}, ""},
        {"moved",
         "HTTP/1.1 301 Moved\r\nLocation: x\r\n\r\n",
         kStall,
         {"given up redirected", "hang up"},
         ""},
        {"fields without end",
         "ICY 200 OK\r\n" + fields,
         kStall,
         {"accepted", "failed bad-chunk", "hang up"},
         ""},
        {"busy", "HTTP/1.1 503 Busy\r\n\r\n", kStall, {"failed refused", "hang up"}, ""},
        {"a source table",
         "SOURCETABLE 200 OK\r\n\r\nSTR;A;\r\nENDSOURCETABLE\r\n",
         kStall,
         {"given up unknown-mount", "hang up"},
         ""},
        {"half a source table",
         "SOURCETABLE 200 OK\r\n\r\nSTR;A",
         kClose,
         {"given up unknown-mount", "hang up"},
         ""},
        {"a stream that ends", "ICY 200 OK\r\n\r\n" + one, kClose, streamsThen("failed stream-ended"), one},
        {"closed within a message", "ICY 200 OK\r\n\r\n" + one.substr(0, 9), kClose,
         streamsThen("failed stream-ended"), one.substr(0, 9)},
        {"a broken stream", "ICY 200 OK\r\n" + one, kBreak, streamsThen("failed stream-broken"), one},
        {"a silent stream", "ICY 200 OK\r\n" + one, kStall, streamsThen("failed silent"), one},
        {"chunks with an end", chunked + "3\r\nabc\r\n0\r\n\r\n", kStall, streamsThen("failed stream-ended"),
         "abc"},
        {"closed within a chunk", chunked + "9\r\nabc", kClose, streamsThen("failed stream-ended"), "abc"},
        {"a damaged chunk", chunked + "2\r\nabc\r\n", kStall, streamsThen("failed bad-chunk"), "ab"},
    };
    for (const Case& c : cases)
        for (const std::size_t piece : {std::size_t{1}, std::size_t{4096}}) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            Talk talk("ntrip://user:secret@caster/M", version(NtripVersion::k1));
            talk.connect();
            EXPECT_EQ(talk.done(), (Texts{"connecting", "connect", "GET /M HTTP/1.0"}));
            talk.reply(c.reply, piece);
            if (c.end == kClose) talk.close();
            if (c.end == kBreak) talk.fail(NtripFailure::kStreamBroken);
            if (c.end == kStall) talk.pass(talk.dialogue.state() == NtripState::kPausing ? 0s : 61s);
            talk.log.resize(std::min(talk.log.size(), c.done.size()));
            EXPECT_EQ(talk.done(), c.done);
            EXPECT_EQ(talk.corrections, c.corrections);
        }
}

TEST(NtripDialogue, PausesGrowUntilCorrectionsComeForAWhile) {
    Talk talk("ntrip://caster/M");
    for (int i = 0; i < 8; ++i) {
        talk.fail(i == 3 ? NtripFailure::kNoHost : NtripFailure::kNoConnection);
        talk.pass(talk.pauses.back());
        EXPECT_EQ(talk.dialogue.state(), NtripState::kConnecting) << i;
    }
    const double seconds[] = {2, 4, 8, 16, 32, 60, 60, 60};
    for (std::size_t i = 0; i < 8; ++i) {
        const double pause = static_cast<double>(talk.pauses[i].count()) / 1000.0;
        EXPECT_NEAR(pause, seconds[i], seconds[i] / 4) << i;
        EXPECT_NE(pause, seconds[i]) << "uneven";
    }

    const auto pauseAfterStream = [&talk](std::chrono::milliseconds length) {
        talk.connect();
        talk.reply("ICY 200 OK\r\n\r\n.");
        talk.pass(length);
        talk.reply(".");
        talk.close();
        talk.pass(talk.pauses.back());
        return talk.pauses.back();
    };
    EXPECT_GT(pauseAfterStream(9s), 40s) << "a caster that drops us soon is not hammered";
    EXPECT_LT(pauseAfterStream(10s), 3s);
    EXPECT_GT(pauseAfterStream(1s), 3s) << "and they grow again";
}

TEST(NtripDialogue, NoWordsRepeatThePassword) {
    const struct {
        const char* reply;
        const char* words;
    } cases[] = {
        {"HTTP/1.1 401 no user me with s/ecret!\r\n\r\n", "(HTTP/1.1 401 no user me with ***)"},
        {"HTTP/1.1 401 bWU6cy9lY3JldCE=\r\n\r\n", "(HTTP/1.1 401 ***)"},
        {"HTTP/1.1 401 s%2Fecret%21 S%2fECRET%21\r\n\r\n", "(HTTP/1.1 401 *** ***)"},
        {"HTTP/1.1 302 x\r\nLocation: http://me:s/ecret!@b:2101/M\r\n\r\n", "(http://b:2101/M)"},
        {"HTTP/1.1 302 x\r\nLocation: http://you:other@b/M\r\n\r\n", "(http://b/M)"},
        {"ERROR - Bad Password s/ecret!\r\n", "(ERROR - Bad Password ***)"},
        {"ICY 200 OK s/ecret!\r\n", "ICY 200 OK ***"},
    };

    for (const auto& c : cases) {
        Talk talk("ntrip://me:s%2fecret!@caster/M");
        talk.connect();
        talk.reply(c.reply);
        EXPECT_THAT(talk.lastText, testing::EndsWith(c.words));
    }
}

TEST(NtripDialogue, AStreamOfFieldsOnlyIsSilent) {
    Talk talk("ntrip://caster/M");
    talk.connect();
    talk.reply("ICY 200 OK\r\n");
    for (int i = 0; i < 59; ++i) {
        talk.pass(1s);
        talk.reply("X: y\r\n");
    }
    EXPECT_EQ(talk.dialogue.state(), NtripState::kStreaming);
    talk.pass(1s);
    EXPECT_THAT(talk.lastText, HasSubstr("sends nothing any more"));
}

TEST(NtripDialogue, AConnectionThatIsNotMadeInTimeHasFailed) {
    Talk talk("ntrip://caster/M");
    talk.done();
    talk.pass(14'999ms);
    EXPECT_EQ(talk.done(), Texts{});
    talk.pass(1ms);
    EXPECT_EQ(talk.done(), (Texts{"failed no-connection", "hang up"}));
}

TEST(NtripDialogue, ARefusalIsNotFinalWhereCorrectionsCameBefore) {
    Talk talk("ntrip://caster/M");
    talk.connect();
    talk.reply("ICY 200 OK\r\n\r\nabc");
    talk.close();
    talk.pass(talk.pauses.back());
    talk.connect();
    talk.reply("HTTP/1.1 404 Not Found\r\n\r\n");
    EXPECT_THAT(talk.log, testing::Contains("failed not-found"));

    NtripOptions stubborn;
    stubborn.keepTrying = true;
    Talk other("ntrip://caster/M", stubborn);
    other.connect();
    other.reply("HTTP/1.1 401 Unauthorized\r\n\r\n");
    EXPECT_THAT(other.log, testing::Contains("failed unauthorized"));
}

TEST(NtripDialogue, TheOtherVersionIsTriedSoonButNotTwice) {
    Talk talk("ntrip://caster/M");
    Texts requests;
    for (int i = 0; i < 4; ++i) {
        talk.connect();
        requests.push_back(talk.done().back());
        talk.close();
        talk.pass(talk.pauses.back());
    }
    EXPECT_EQ(requests, (Texts{"GET /M HTTP/1.1", "GET /M HTTP/1.0", "GET /M HTTP/1.1", "GET /M HTTP/1.0"}));
    EXPECT_LT(talk.pauses[0], 1s);
    EXPECT_GE(talk.pauses[1], 1500ms);
    EXPECT_GE(talk.pauses[2], 3s) << "a caster that bans by closing is not asked twice as often";
    EXPECT_GE(talk.pauses[3], 6s);

    talk.connect();
    talk.reply("HTTP/1.1 505 Version Not Supported\r\n\r\n");
    talk.pass(talk.pauses.back());
    talk.connect();
    EXPECT_EQ(talk.log.back(), "GET /M HTTP/1.0");
    talk.reply("ICY 200 OK\r\n\r\nabc");
    talk.close();
    talk.pass(talk.pauses.back());
    talk.connect();
    EXPECT_EQ(talk.log.back(), "GET /M HTTP/1.0") << "what worked is kept";
}

TEST(NtripDialogue, PositionsGoUpWhileThereIsAFix) {
    Talk talk("ntrip://caster/VRS", version(NtripVersion::k1));
    talk.connect();
    talk.reply("ICY 200 OK\r\n");
    talk.done();
    talk.pass(9'999ms);
    EXPECT_EQ(talk.done(), Texts{}) << "no fix, no position";
    talk.pass(1ms);
    EXPECT_EQ(talk.done(), Texts{"wants a position"});
    talk.hasFix = true;
    talk.pass(500ms);
    EXPECT_EQ(talk.done(), Texts{"GGA"});
    talk.reply("\r\nabc");
    talk.pass(10s);
    EXPECT_EQ(talk.done(), (Texts{"streaming", "GGA"}));
    talk.hasFix = false;
    talk.pass(30s);
    EXPECT_EQ(talk.done(), Texts{});
    EXPECT_EQ(talk.dialogue.totals().positions, 2U);

    Talk quiet("ntrip://caster/VRS");
    quiet.hasFix = true;
    quiet.connect();
    quiet.reply("ICY 200 OK\r\n");
    quiet.pass(50s);
    EXPECT_EQ(std::ranges::count(quiet.log, "GGA"), 6);
    EXPECT_EQ(std::ranges::count(quiet.log, "wants a position"), 0) << "it was told";
}

TEST(NtripDialogue, AMessageThatStopsMidwayGoesOn) {
    Talk talk("ntrip://caster/M");
    talk.connect();
    const std::string one = message(1077, 300);
    talk.reply("ICY 200 OK\r\n\r\n" + one + one.substr(0, 100));
    EXPECT_EQ(talk.corrections, one);
    talk.pass(1s);
    EXPECT_EQ(talk.corrections, one + one.substr(0, 100));
    talk.reply(one.substr(100) + one);
    EXPECT_EQ(talk.corrections, one + one + one);
    EXPECT_EQ(talk.dialogue.scanner().counts(), (std::map<int, std::uint64_t>{{1077, 2}}));
    EXPECT_EQ(talk.dialogue.totals().bytes, 3 * one.size());
}

TEST(NtripDialogue, SourceTablesAreFetchedWhole) {
    const std::string table = "STR;NEAR1;a;\r\nSTR;\x1B[2JFAR;b;\r\nENDSOURCETABLE\r\n";
    for (const std::string head : {"SOURCETABLE 200 OK\r\nContent-Length: 9\r\n\r\n",
                                   "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n"})
        for (const std::size_t piece : {1U, 1000U}) {
            Talk talk("ntrip://caster");
            talk.connect();
            talk.done();
            talk.reply(head + table, piece);
            EXPECT_EQ(talk.done(), (Texts{"table", "hang up"}));
            EXPECT_EQ(talk.dialogue.table().substr(0, 15), table.substr(0, 15));
        }

    Talk endless("ntrip://caster");
    endless.connect();
    endless.reply("SOURCETABLE 200 OK\r\n\r\n" + std::string(10'000'000, 'x'), 4096);
    EXPECT_THAT(endless.log, testing::Contains("given up malformed"));
    EXPECT_LE(endless.dialogue.table().size(), NtripDialogue::kLongestTable + 4096);

    Talk dripping("ntrip://caster");
    dripping.connect();
    dripping.reply("SOURCETABLE 200 OK\r\n\r\n");
    for (int i = 0; i < 100; ++i) {
        dripping.reply("x");
        dripping.pass(10s);
    }
    EXPECT_THAT(dripping.log, testing::Contains("table"));

    Talk wrong("ntrip://caster/near");
    wrong.connect();
    wrong.reply("SOURCETABLE 200 OK\r\n\r\n" + table);
    EXPECT_THAT(wrong.lastText, HasSubstr("it offers NEAR1, [2JFAR"))
        << "without what moves a terminal's cursor";
}

// --- the client on a socket ----------------------------------------------------------------------------------

// Stands still but for what the test adds, and waits for nobody.
class StandingClock final : public Clock {
public:
    std::chrono::milliseconds now() override { return std::chrono::milliseconds(m_now.load()); }

    void sleep(std::chrono::milliseconds) override {}

    bool wait(Event& event, std::chrono::milliseconds) override {
        std::this_thread::yield();
        return event.isSet();
    }

    void add(std::chrono::milliseconds time) { m_now += time.count(); }

private:
    std::atomic<long long> m_now{1'000'000};
};

struct Client : testing::Test {
    test::Wire wire;
    test::FakeNetwork network{wire};
    StandingClock clock;
    std::string corrections;
    std::vector<NtripFailure> failures;
    std::string position = kGga;

    NtripSteps steps() {
        return {[this](const CorrectionBlock& block) { corrections += block.bytes; },
                [this](const NtripEvent& event) {
                    if (event.failure != NtripFailure::kNone) failures.push_back(event.failure);
                },
                [this] { return position; },
                {}};
    }

    // Pumps until it is so, passing over the pauses.
    template <typename Reached>
    void pumpUntil(NtripClient& client, Reached reached) {
        while (!reached() && client.pump(100ms, steps()))
            if (client.dialogue().state() == NtripState::kPausing)
                clock.add(*client.dialogue().dueAt() - clock.now());
    }

    std::string sent() {
        const std::lock_guard guard(wire.lock);
        return wire.sent;
    }

    std::size_t left() {
        const std::lock_guard guard(wire.lock);
        return wire.arrivals.size();
    }
};

TEST_F(Client, AsksTakesAndTellsWhereItIs) {
    const std::string stream = message(1004, 1000) + message(1012, 900) + message(1033, 30);
    wire.arrivals = {{0, "ICY 200"}, {0, " OK\r\n\r\n" + stream.substr(0, 777)}, {0, stream.substr(777)}};
    NtripClient client(casterOf("ntrip://user:pass@caster/M"), version(NtripVersion::k1), clock, &network);
    ASSERT_TRUE(client.start());
    pumpUntil(client, [&] {
        return corrections.size() >= stream.size() && sent().ends_with("\r\n\r\n" + std::string(kGga));
    });
    EXPECT_EQ(corrections, stream);
    EXPECT_THAT(sent(), HasSubstr("Authorization: Basic dXNlcjpwYXNz\r\n"));
    EXPECT_EQ(client.dialogue().scanner().counts().size(), 3U);
}

TEST_F(Client, TakesTheLastBytesBeforeTheEnd) {
    wire.arrivals = {{0, "ICY 200 OK\r\n\r\nabc"}, {0, "def"}};
    wire.closedAtEnd = true;
    NtripClient client(casterOf("ntrip://caster/M"), version(NtripVersion::k1), clock, &network);
    ASSERT_TRUE(client.start());
    pumpUntil(client, [&] { return failures.size() >= 3; });
    EXPECT_EQ(corrections, "abcdef");
    EXPECT_THAT(failures, ElementsAre(NtripFailure::kStreamEnded, NtripFailure::kClosedEarly,
                                      NtripFailure::kClosedEarly));
    EXPECT_GE(wire.opened, 3);
}

TEST_F(Client, WhatHasComeOutlivesASendThatFails) {
    wire.arrivals = {{0, "ICY 200 OK\r\n\r\n"}, {0, std::string(3000, 'x')}, {0, std::string(3000, 'y')}};
    wire.sendsLeft = 1;
    NtripClient client(casterOf("ntrip://caster/M"), version(NtripVersion::k1), clock, &network);
    NtripSteps blocked = steps();
    bool hasRoom = true;
    blocked.hasRoom = [&] { return hasRoom && (client.dialogue().state() != NtripState::kStreaming); };
    ASSERT_TRUE(client.start());
    while (client.dialogue().state() != NtripState::kStreaming || left() > 0)
        client.pump(10ms, blocked);
    for (int i = 0; i < 1000; ++i)
        client.pump(1ms, blocked);
    EXPECT_TRUE(failures.empty());
    pumpUntil(client, [&] { return !failures.empty(); });
    EXPECT_EQ(corrections.size(), 6000U);
    EXPECT_EQ(failures.front(), NtripFailure::kStreamBroken);
}

TEST_F(Client, ConnectsAnewThoughAPeerTakesNoPosition) {
    wire.arrivals = {{0, "ICY 200 OK\r\n\r\nabc"}};
    wire.sendsLeft = 1;
    wire.sendsBlock = true;
    NtripClient client(casterOf("ntrip://caster/M"), version(NtripVersion::k1), clock, &network);
    ASSERT_TRUE(client.start());
    pumpUntil(client, [&] { return wire.lastCall() == "send fails"; });
    {
        const std::lock_guard guard(wire.lock);
        wire.sendsLeft = 1000;
    }
    clock.add(61s);
    pumpUntil(client, [&] { return !failures.empty() && client.dialogue().state() == NtripState::kAsked; });
    EXPECT_THAT(failures, ElementsAre(NtripFailure::kSilent));
}

TEST_F(Client, StopsAndStartsAgain) {
    wire.arrivals = {{0, "ICY 200 OK\r\n\r\n\xD3" + std::string(1, '\0')}};
    NtripClient client(casterOf("ntrip://caster/M"), version(NtripVersion::k1), clock, &network);
    ASSERT_TRUE(client.start());
    pumpUntil(client, [&] { return client.dialogue().totals().bytes == 2; });
    client.stop(steps());
    EXPECT_EQ(corrections.size(), 2U) << "what was held is given out";
    EXPECT_FALSE(client.pump(1ms, steps()));
    {
        const std::lock_guard guard(wire.lock);
        wire.arrivals = {{0, "ICY 200 OK\r\n\r\nabc"}};
    }
    ASSERT_TRUE(client.start());
    pumpUntil(client, [&] { return corrections.size() == 5; });
}

TEST_F(Client, ComesBackWhateverFails) {
    wire.connects = false;
    NtripClient nobody(casterOf("ntrip://nowhere/M"), {}, clock, &network);
    ASSERT_TRUE(nobody.start());
    pumpUntil(nobody, [&] { return failures.size() >= 3; });
    EXPECT_THAT(failures, testing::Each(NtripFailure::kNoHost));

    failures.clear();
    NtripClient refused(casterOf("ntrip://caster/M"), {}, clock, &network);
    ASSERT_TRUE(refused.start());
    pumpUntil(refused, [&] { return failures.size() >= 3; });
    EXPECT_THAT(failures, testing::Each(NtripFailure::kNoConnection));
}

TEST_F(Client, WaitsWhileThereIsNoRoom) {
    wire.arrivals = {{0, "ICY 200 OK\r\n\r\n"}, {0, std::string(2000, 'x')}};
    NtripClient client(casterOf("ntrip://caster/M"), version(NtripVersion::k1), clock, &network);
    NtripSteps blocked = steps();
    bool hasRoom = true;
    blocked.hasRoom = [&hasRoom] { return hasRoom; };
    ASSERT_TRUE(client.start());
    while (corrections.size() < 2000)
        client.pump(10ms, blocked);
    const std::string before = corrections;
    hasRoom = false;
    {
        const std::lock_guard guard(wire.lock);
        wire.arrivals.assign(100, {0, std::string(2000, 'y')});
    }
    wire.changed.notify_all();
    while (left() > 95)
        client.pump(0s, blocked);
    for (int i = 0; i < 120; ++i) {
        clock.add(1s);
        ASSERT_TRUE(client.pump(1s, blocked));
    }
    EXPECT_EQ(corrections, before);
    EXPECT_TRUE(failures.empty()) << "to hold back is no silence";
    EXPECT_GT(left(), 90U) << "the caster has to wait";
    hasRoom = true;
    while (corrections.size() < before.size() + 100U * 2000U)
        ASSERT_TRUE(client.pump(1s, blocked));
}

TEST_F(Client, MayBeDestroyedAtAnyTime) {
    // A look-up may outlast its client, so what it asks is never gone.
    static test::FakeNetwork& resolver = *new test::FakeNetwork(*new test::Wire);
    CloseWSA();
    StartWSA(network);  // which gives the sockets
    for (const bool connectBlocks : {true, false})
        for (int turns = 0; turns < 40; ++turns) {
            {
                const std::lock_guard guard(wire.lock);
                wire.connectBlocks = connectBlocks;
                wire.arrivals.assign(3, {0, "ICY 200 OK\r\n\r\nabc"});
            }
            NtripClient client(casterOf("ntrip://caster/M"), {}, clock, &resolver);
            ASSERT_TRUE(client.start());
            for (int i = 0; i < turns; ++i)
                client.pump(10ms, steps());
        }
}

}  // namespace
}  // namespace vkcomm
