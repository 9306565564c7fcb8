#include "console/terminal/terminal_session.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The terminal side of a pseudo-terminal: collects what the session writes
// and answers each expected text with the bytes a terminal would send.
struct FakeTerminal {
    struct Answer {
        std::string when;
        std::string reply;
        int delayMs = 0;  // a terminal busy starting up answers late
    };
    int master = -1, slave = -1;
    std::vector<Answer> answers;
    std::mutex lock;
    std::string output;
    std::atomic<bool> stop{false};
    std::atomic<bool> paused{false};  // a terminal busy elsewhere reads nothing
    std::thread thread;

    explicit FakeTerminal(std::vector<Answer> a, int rows = 25, int cols = 80) : answers(std::move(a)) {
        winsize ws{static_cast<unsigned short>(rows), static_cast<unsigned short>(cols), 0, 0};
        if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) throw std::runtime_error("openpty");
        thread = std::thread([this] { run(); });
    }
    ~FakeTerminal() {
        stop = true;
        thread.join();
        if (master >= 0) close(master);
        close(slave);
    }

    void run() {
        size_t next = 0, searchFrom = 0;
        while (!stop) {
            if (paused) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            pollfd pfd{master, POLLIN, 0};
            if (poll(&pfd, 1, 5) <= 0) continue;
            char buffer[4096];
            ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0) continue;
            std::lock_guard<std::mutex> guard(lock);
            output.append(buffer, static_cast<size_t>(n));
            while (next < answers.size()) {
                size_t at = output.find(answers[next].when, searchFrom);
                if (at == std::string::npos) break;
                searchFrom = at + answers[next].when.size();
                std::this_thread::sleep_for(std::chrono::milliseconds(answers[next].delayMs));
                const std::string& r = answers[next].reply;
                if (write(master, r.data(), r.size()) != static_cast<ssize_t>(r.size())) return;
                ++next;
            }
        }
    }

    void send(const std::string& bytes) {
        ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // Everything written so far, once `text` has come (or after two seconds).
    std::string seen(const std::string& text = "") {
        for (int i = 0; i < 400; ++i) {
            {
                std::lock_guard<std::mutex> guard(lock);
                if (output.find(text) != std::string::npos) return output;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::lock_guard<std::mutex> guard(lock);
        return output;
    }
    SessionOptions options(bool alternateScreen = true) const { return {slave, slave, alternateScreen, false, false}; }
};

const std::string QUERY = PROTOCOL_QUERY;

std::string printable(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c == 0x1B) out += "ESC ";
        else if (c < 0x20 || c >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "<%02X>", c);
            out += hex;
        }
        else out += static_cast<char>(c);
    }
    return out;
}

bool inOrder(const std::string& s, std::initializer_list<std::string> parts) {
    size_t at = 0;
    for (const std::string& p : parts) {
        at = s.find(p, at);
        if (at == std::string::npos) return false;
        at += p.size();
    }
    return true;
}

class TerminalSession : public ::testing::Test {
protected:
    void SetUp() override { resetScreen(); }
    void TearDown() override { restoreSession(); }
};

TEST_F(TerminalSession, KittyAnsweredFirstTurnsKittyOnAndOffAgain) {
    FakeTerminal term({{QUERY, "\x1b[?0u\x1b[?62;22c"}});
    ASSERT_TRUE(openSession(term.options()));
    awaitKeyProtocol();
    EXPECT_EQ(sessionProtocol(), KeyProtocol::Kitty);
    restoreSession();
    std::string out = term.seen("\x1b[?1049l");
    EXPECT_TRUE(inOrder(out, {"\x1b[?1049h", "\x1b[?2004h", QUERY, "\x1b[>29u", "\x1b[<u", "\x1b[?2004l",
                              "\x1b[?25h", "\x1b[?1049l"}))
        << out;
    EXPECT_EQ(out.find("\x1b[>4;2m"), std::string::npos);
}

TEST_F(TerminalSession, AttributesFirstMeanModifyOtherKeys) {
    FakeTerminal term({{QUERY, "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c"}});
    ASSERT_TRUE(openSession(term.options()));
    awaitKeyProtocol();
    EXPECT_EQ(sessionProtocol(), KeyProtocol::ModifyOtherKeys);
    restoreSession();
    std::string out = term.seen("\x1b[?1049l");
    EXPECT_TRUE(inOrder(out, {QUERY, "\x1b[>4;2m", "\x1b[>4m", "\x1b[?1049l"})) << out;
    EXPECT_EQ(out.find("\x1b[>29u"), std::string::npos);
}

TEST_F(TerminalSession, TheTerminalsAnswerDecidesTheKeypadAndNamesTheKeysInEffect) {
    struct Case {
        const char* answer;
        bool applicationKeypad;
        KeysInEffect keys;
        std::vector<KeyEvent> padDownThenTwo;  // for SS3 r, then 2
    };
    const Case cases[] = {
        {"\x1b[>4;0m\x1b[>41;379;0c\x1b[?64;1;2c", true, KeysInEffect::ModifyOtherKeys, {{0x50, '2'}, {0x03, '2'}}},
        {"\x1b[>85;95;0c\x1b[?1;2c", false, KeysInEffect::Legacy, {{0x50, 0x00}, {0x50, '2'}}},
        {"\x1b[>24;279;0c\x1b[?63;1c", false, KeysInEffect::ModifyOtherKeys, {{0x50, 0x00}, {0x50, '2'}}},
        {"\x1b[>65;7006;1c\x1b[?65;1;9c", true, KeysInEffect::Legacy, {{0x50, '2'}, {0x50, '2'}}},
        {"\x1b[>84;0;0c\x1b[?1;2c", true, KeysInEffect::ModifyOtherKeysUnknown, {{0x50, '2'}, {0x03, '2'}}},
        {"\x1b[>83;40900;0c\x1b[?1;2c", true, KeysInEffect::Legacy, {{0x50, '2'}, {0x03, '2'}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(printable(c.answer));
        FakeTerminal term({{QUERY, c.answer}});
        ASSERT_TRUE(openSession(term.options()));
        awaitKeyProtocol();
        EXPECT_EQ(sessionKeysInEffect(), c.keys);
        term.send("\x1bOr" "2");
        for (const KeyEvent& want : c.padDownThenTwo) {
            SessionKey k{};
            ASSERT_EQ(nextSessionKey(k), SessionWake::Key);
            EXPECT_EQ(k.key.scan, want.scan);
            EXPECT_EQ(k.key.ch, want.ch);
        }
        restoreSession();
        std::string out = term.seen("\x1b[?1049l");
        EXPECT_TRUE(inOrder(out, {QUERY, "\x1b[>4;2m", "\x1b[>4m", "\x1b[?1049l"})) << printable(out);
        EXPECT_EQ(out.find("\x1b[>4;2m\x1b[?1035l\x1b=") != std::string::npos, c.applicationKeypad) << printable(out);
        if (!c.applicationKeypad) {
            EXPECT_EQ(out.find("\x1b="), std::string::npos) << printable(out);
        }
    }
}

TEST_F(TerminalSession, ATerminalThatAnswersNothingDoesNotHangTheStart) {
    FakeTerminal term({});
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(openSession(term.options()));
    awaitKeyProtocol();
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(sessionProtocol(), KeyProtocol::ModifyOtherKeys);
    EXPECT_LT(took, std::chrono::seconds(2));
}

TEST_F(TerminalSession, AKittyReplyAfterTheWaitStillTurnsKittyOn) {
    FakeTerminal term({{QUERY, "\x1b[?0u\x1b[?62c" "k", PROBE_WAIT_MS + 200}});
    ASSERT_TRUE(openSession(term.options()));
    awaitKeyProtocol();
    EXPECT_EQ(sessionProtocol(), KeyProtocol::ModifyOtherKeys) << "for the time being";
    SessionKey k{};
    ASSERT_EQ(nextSessionKey(k), SessionWake::Key);
    EXPECT_EQ(k.key.ch, 'k');
    EXPECT_EQ(sessionProtocol(), KeyProtocol::Kitty);
    restoreSession();
    std::string out = term.seen("\x1b[?1049l");
    EXPECT_TRUE(inOrder(out, {QUERY, "\x1b[>4;2m", "\x1b[>4m", "\x1b[>29u", "\x1b[<u", "\x1b[?1049l"})) << out;
}

TEST_F(TerminalSession, LateAttributesFirstKeepModifyOtherKeys) {
    FakeTerminal term({{QUERY, "\x1b[?62c\x1b[?0u" "k", PROBE_WAIT_MS + 200}});
    ASSERT_TRUE(openSession(term.options()));
    SessionKey k{};
    ASSERT_EQ(nextSessionKey(k), SessionWake::Key);
    EXPECT_EQ(sessionProtocol(), KeyProtocol::ModifyOtherKeys);
}

TEST_F(TerminalSession, TheFirstFrameGoesOutWhileTheAnswersAreAwaited) {
    // A terminal that answers within the probe's wait, but only after the
    // editor could have shown its screen.
    FakeTerminal term({{QUERY, "\x1b[?0u\x1b[?62c" "k", PROBE_WAIT_MS / 2}});
    ASSERT_TRUE(openSession(term.options()));
    writeRun(5, 10, {reinterpret_cast<const uint8_t*>("Hi"), 2}, 0x1E);
    SessionKey k{};
    ASSERT_EQ(nextSessionKey(k), SessionWake::Key);
    EXPECT_EQ(k.key.ch, 'k');
    EXPECT_EQ(sessionProtocol(), KeyProtocol::Kitty);
    restoreSession();
    std::string out = term.seen("\x1b[?1049l");
    EXPECT_TRUE(inOrder(out, {QUERY, "Hi", "\x1b[>29u", "\x1b[<u", "\x1b[?1049l"})) << out;
    EXPECT_EQ(out.find("\x1b[>4;2m"), std::string::npos) << "nothing was switched on before the answers";
}

TEST_F(TerminalSession, ClosedBeforeTheAnswersComeItTurnsOffNoProtocol) {
    FakeTerminal term({});
    ASSERT_TRUE(openSession(term.options()));
    restoreSession();
    std::string out = term.seen("\x1b[?1049l");
    EXPECT_TRUE(inOrder(out, {QUERY, "\x1b[?2004l", "\x1b[?1049l"})) << out;
    EXPECT_EQ(out.find("\x1b[>4m"), std::string::npos) << out;
    EXPECT_EQ(out.find("\x1b[<u"), std::string::npos) << out;
}

TEST_F(TerminalSession, TypedAheadKeysAreKeptAndRepliesAreNeverKeys) {
    // A key typed during the probe, then a late kitty reply and a key.
    FakeTerminal term({{QUERY, "x\x1b[?62c"}, {"\x1b[>4;2m", "\x1b[?1u\x1b[?62c\x1b[2;1R" "y"}});
    ASSERT_TRUE(openSession(term.options(false)));
    SessionKey k{};
    ASSERT_EQ(nextSessionKey(k), SessionWake::Key);
    EXPECT_EQ(k.key.ch, 'x');
    ASSERT_EQ(k.byteCount, 1);
    EXPECT_EQ(k.bytes[0], 'x');
    ASSERT_EQ(nextSessionKey(k), SessionWake::Key);
    EXPECT_EQ(k.key.ch, 'y');
    EXPECT_EQ(k.byteCount, 1) << "the replies' bytes belong to no key";
}

TEST_F(TerminalSession, KeysAroundALateKittySwitchAreAllReadInOrder) {
    // kitty busy starting up: keys typed before the editor made the terminal
    // raw (the tty turned their Enter into a line feed), keys in the old
    // forms in the same burst as its late reply, and keys in its own forms
    // right after. Not one may be lost, doubled or reordered.
    FakeTerminal term({{QUERY,
                        "b\x1b[A\x1b[2~" "\x1b[?0u\x1b[?62c" "\x1b[99u\x1b[1;5A\x1b[110;6u" "d",
                        PROBE_WAIT_MS + 100}});
    term.send("a\r");
    ASSERT_TRUE(openSession(term.options(false)));
    const KeyEvent expected[] = {{0x1E, 'a'}, {0x1C, 0x0D}, {0x30, 'b'}, {0x48, 0xE0}, {0x52, 0xE0},
                                 {0x2E, 'c'}, {0x8D, 0xE0}, {0x31, 0x0E}, {0x20, 'd'}};
    for (const KeyEvent& want : expected) {
        SessionKey k{};
        ASSERT_EQ(nextSessionKey(k), SessionWake::Key);
        EXPECT_EQ(k.key.scan, want.scan) << "key " << &want - expected;
        EXPECT_EQ(k.key.ch, want.ch) << "key " << &want - expected;
    }
    EXPECT_EQ(sessionProtocol(), KeyProtocol::Kitty);
    restoreSession();
    EXPECT_TRUE(inOrder(term.seen("\x1b[>29u"), {QUERY, "\x1b[>4;2m", "\x1b[>4m", "\x1b[>29u"}));
}

TEST_F(TerminalSession, RawWhileOpenAndTheSettingsComeBackExactly) {
    FakeTerminal term({{QUERY, "\x1b[?62c"}});
    termios before{};
    ASSERT_EQ(tcgetattr(term.slave, &before), 0);
    ASSERT_TRUE(openSession(term.options()));
    termios during{};
    tcgetattr(term.slave, &during);
    EXPECT_EQ(during.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(during.c_iflag & (IXON | ICRNL), 0u);
    restoreSession();
    restoreSession();  // twice is harmless
    termios after{};
    tcgetattr(term.slave, &after);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(std::memcmp(after.c_cc, before.c_cc, sizeof before.c_cc), 0);
    std::string out = term.seen("\x1b[?1049l");
    EXPECT_EQ(out.find("\x1b[?1049l"), out.rfind("\x1b[?1049l")) << "restored once";
}

TEST_F(TerminalSession, TheScreenIsShownBeforeWaitingAndALoneEscIsEsc) {
    FakeTerminal term({{QUERY, "\x1b[?62c"}, {"\x1b[?2026l", "\x1b"}});
    ASSERT_TRUE(openSession(term.options()));
    writeRun(5, 10, {reinterpret_cast<const uint8_t*>("Hi"), 2}, 0x1E);
    SessionKey k{};
    ASSERT_EQ(nextSessionKey(k), SessionWake::Key);
    EXPECT_EQ(k.key.scan, SCAN_ESC) << "an Esc with nothing after it, once the wait is over";
    std::string out = term.seen();
    EXPECT_TRUE(inOrder(out, {"\x1b[?2026h", "\x1b[93;44mHi\x1b[37;40m", "\x1b[?2026l"})) << out;
}

TEST_F(TerminalSession, ResizeRepaintsAndSignalsWakeTheReader) {
    FakeTerminal term({{QUERY, "\x1b[?62c"}});
    ASSERT_TRUE(openSession(term.options()));
    winsize small{20, 60, 0, 0};
    ASSERT_EQ(ioctl(term.master, TIOCSWINSZ, &small), 0);
    sessionSignalArrived(SIGWINCH);
    SessionKey k{};
    std::thread later([&] {
        term.seen("this one is 60x20");
        EXPECT_FALSE(sessionSignalArrived(SIGTERM));
        term.send("b");  // wakes the reader if the signal did not
    });
    EXPECT_EQ(nextSessionKey(k), SessionWake::Terminate);
    EXPECT_EQ(sessionSignal(), SIGTERM);
    later.join();
    EXPECT_NE(term.seen().find("quire needs a window of at least 80x25; this one is 60x20."), std::string::npos);
}

TEST_F(TerminalSession, KeysDoNothingWhileTheWindowIsTooSmall) {
    FakeTerminal term({{QUERY, "\x1b[?62c"}});
    ASSERT_TRUE(openSession(term.options()));
    awaitKeyProtocol();
    SessionKey k{};
    term.send("x");
    ASSERT_EQ(nextSessionKey(k, 1000), SessionWake::Key);  // the idle time runs from here
    auto resizeTo = [&](unsigned short rows, unsigned short cols) {
        winsize ws{rows, cols, 0, 0};
        ASSERT_EQ(ioctl(term.master, TIOCSWINSZ, &ws), 0);
        sessionSignalArrived(SIGWINCH);
    };
    resizeTo(20, 60);
    term.send("\x1b[21~\x1b[A\r");  // F10, Up, Enter: Exit, had they been taken
    EXPECT_EQ(nextSessionKey(k, 1000), SessionWake::Idle) << "a key came through: scan " << int(k.key.scan);
    EXPECT_NE(term.seen("larger.").find("Keys do nothing until it is larger."), std::string::npos);
    resizeTo(25, 80);
    term.send("b");
    ASSERT_EQ(nextSessionKey(k), SessionWake::Key);
    EXPECT_EQ(k.key.ch, 'b');
    // What comes of a paste whose start went to the notice starts a change
    // of its own.
    resizeTo(20, 60);
    term.send("\x1b[200~c");
    EXPECT_EQ(nextSessionKey(k, 1000), SessionWake::Idle) << "a key came through: scan " << int(k.key.scan);
    resizeTo(25, 80);
    term.send("d\x1b[201~");
    ASSERT_EQ(nextSessionKey(k), SessionWake::Key);
    EXPECT_EQ(k.key.ch, 'd');
    EXPECT_TRUE(k.key.pasted);
    EXPECT_TRUE(k.key.pasteStart);
}

TEST_F(TerminalSession, APasteEndCutByAPauseStillEndsThePaste) {
    // A slow line can hold back the rest of the end marker longer than the
    // wait for a lone Esc; inside a paste nothing may time out.
    FakeTerminal term({{QUERY, "\x1b[?62c"}});
    ASSERT_TRUE(openSession(term.options(false)));
    awaitKeyProtocol();  // the answer is not part of the paste
    term.send("\x1b[200~ab\x1b[20");
    SessionKey k{};
    ASSERT_EQ(nextSessionKey(k), SessionWake::Key);
    EXPECT_EQ(k.key.ch, 'a');
    ASSERT_EQ(nextSessionKey(k), SessionWake::Key);
    EXPECT_EQ(k.key.ch, 'b');
    std::thread later([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        term.send("1~\x0e");
    });
    ASSERT_EQ(nextSessionKey(k), SessionWake::Key);
    later.join();
    EXPECT_EQ(k.key.scan, 0x31) << "the paste ended; the next key is Shift-Ctrl-N, not typed text";
    EXPECT_EQ(k.key.ch, 0x0E);
    EXPECT_EQ(k.shift, SHIFT_LEFT | SHIFT_CTRL);
}

TEST_F(TerminalSession, APasteThatNeverEndsGivesTheKeysBackAfterTwoSeconds) {
    // A program that died mid-paste leaves no end marker behind it.
    FakeTerminal term({{QUERY, "\x1b[?62c"}});
    ASSERT_TRUE(openSession(term.options(false)));
    awaitKeyProtocol();
    term.send("\x1b[200~a");
    SessionKey k{};
    ASSERT_EQ(nextSessionKey(k), SessionWake::Key);
    EXPECT_TRUE(k.key.pasted);
    auto start = std::chrono::steady_clock::now();
    std::thread later([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(3000));
        term.send("\x0e" "z");
    });
    ASSERT_EQ(nextSessionKey(k), SessionWake::Key);
    later.join();
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3000));
    EXPECT_FALSE(k.key.pasted);
    EXPECT_EQ(k.key.scan, 0x31) << "Shift-Ctrl-N is a command again, not dropped as pasted text";
    EXPECT_EQ(k.shift, SHIFT_LEFT | SHIFT_CTRL);
}

TEST_F(TerminalSession, AnIdleWakeUpDoesNotPutOffTheEndOfAPasteThatNeverEnds) {
    FakeTerminal term({{QUERY, "\x1b[?62c"}});
    ASSERT_TRUE(openSession(term.options(false)));
    awaitKeyProtocol();
    SessionKey k{};
    term.send("x");
    ASSERT_EQ(nextSessionKey(k, 1000), SessionWake::Key);  // the idle time runs from here
    term.send("\x1b[200~a");
    ASSERT_EQ(nextSessionKey(k, 1000), SessionWake::Key);
    EXPECT_TRUE(k.key.pasted);
    auto pasted = std::chrono::steady_clock::now();
    // Due about a second after x, half way through the paste's two seconds.
    ASSERT_EQ(nextSessionKey(k, 1000), SessionWake::Idle);
    std::thread later([&] {
        std::this_thread::sleep_until(pasted + std::chrono::milliseconds(2500));
        term.send("\x0e" "z");
    });
    ASSERT_EQ(nextSessionKey(k, 1000), SessionWake::Key);
    later.join();
    EXPECT_FALSE(k.key.pasted) << "2.5 s after the paste's last byte, keys are still taken as its text";
    EXPECT_EQ(k.key.scan, 0x31);
    EXPECT_EQ(k.shift, SHIFT_LEFT | SHIFT_CTRL);
}

TEST_F(TerminalSession, EscJustBeforeAFunctionKeyIsTwoKeys) {
    FakeTerminal term({{QUERY, "\x1b[?62c"}});
    ASSERT_TRUE(openSession(term.options(false)));
    awaitKeyProtocol();
    for (int gapMs : {0, 20}) {
        SCOPED_TRACE(gapMs);
        term.send("\x1b");
        std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
        term.send("\x1b[21~z");
        std::vector<std::pair<uint8_t, ShiftState>> keys;
        SessionKey k{};
        while (keys.size() < 3 && nextSessionKey(k) == SessionWake::Key && k.key.ch != 'z')
            keys.emplace_back(k.key.scan, k.shift);
        EXPECT_EQ(keys, (std::vector<std::pair<uint8_t, ShiftState>>{{SCAN_ESC, 0}, {SCAN_F10, 0}}));
    }
}

TEST_F(TerminalSession, ADigitWithinASecondOfEscIsAFunctionKeyAndLaterItIsTyped) {
    FakeTerminal term({{QUERY, "\x1b[?62c"}});
    ASSERT_TRUE(openSession(term.options(false)));
    awaitKeyProtocol();
    // The digit comes `pauseMs` after the Esc; the editor asks for it
    // `busyMs` after the Esc (0: it was waiting for it). What counts is
    // when the digit came, not how long the editor was busy meanwhile.
    struct Case {
        int pauseMs, busyMs;
        uint8_t scan, ch;
    };
    for (const Case& c : {Case{300, 0, SCAN_F10, 0x00}, Case{1300, 0, 0x0B, '0'}, Case{300, 1300, SCAN_F10, 0x00}}) {
        SCOPED_TRACE(testing::Message() << c.pauseMs << " ms, busy " << c.busyMs << " ms");
        term.send("\x1b");
        SessionKey k{};
        ASSERT_EQ(nextSessionKey(k), SessionWake::Key);
        EXPECT_EQ(k.key.scan, SCAN_ESC) << "the Esc comes at once, not after the pause";
        std::thread later([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(c.pauseMs));
            term.send("0");
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(c.busyMs));
        ASSERT_EQ(nextSessionKey(k), SessionWake::Key);
        later.join();
        EXPECT_EQ(k.key.scan, c.scan);
        EXPECT_EQ(k.key.ch, c.ch);
    }
}

TEST_F(TerminalSession, AFrameIsSentWholeWhenTheTerminalIsNonBlockingAndSlow) {
    // Another program may leave the terminal's file non-blocking; a full
    // frame is larger than the terminal's buffer.
    FakeTerminal term({{QUERY, "\x1b[?62c"}});
    ASSERT_TRUE(openSession(term.options()));
    ASSERT_EQ(fcntl(term.slave, F_SETFL, fcntl(term.slave, F_GETFL) | O_NONBLOCK), 0);
    for (int r = 0; r < SCREEN_ROWS; ++r)
        for (int c = 0; c < SCREEN_COLS; ++c) screen.cells[r][c] = {0xB0, static_cast<uint8_t>((r + c) % 2 ? 0x1E : 0x2E)};
    term.paused = true;
    std::thread later([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        term.paused = false;
        term.send("k");
    });
    SessionKey k{};
    ASSERT_EQ(nextSessionKey(k), SessionWake::Key);
    later.join();
    std::string out = term.seen("\x1b[?2026l");
    size_t glyphs = 0;
    for (size_t at = out.find("\u2591"); at != std::string::npos; at = out.find("\u2591", at + 1)) ++glyphs;
    EXPECT_EQ(glyphs, static_cast<size_t>(SCREEN_ROWS * SCREEN_COLS));
    EXPECT_NE(out.find("\x1b[?2026l"), std::string::npos) << "the frame was cut short";
}

TEST_F(TerminalSession, TheConsoleKeypadStaysNumericWhenItsNumLockCannotBeRead) {
    // TERM=linux over ssh or inside tmux: the console's application keypad
    // sends the same codes whatever Num Lock says, and the Num Lock light
    // cannot be read here, so with Num Lock on the pad's digits would move
    // the cursor. Left numeric, the pad sends digits or cursor keys itself.
    FakeTerminal term({});
    SessionOptions options = term.options();
    options.linuxConsole = true;
    ASSERT_TRUE(openSession(options));
    term.send("8");
    SessionKey k{};
    ASSERT_EQ(nextSessionKey(k), SessionWake::Key);
    EXPECT_EQ(k.key.ch, '8');
    sessionSignalArrived(SIGTSTP);
    ASSERT_EQ(nextSessionKey(k), SessionWake::Suspend);
    restoreSession();
    resumeSession();
    restoreSession();
    std::string out = term.seen("\x1b[?1049l");
    for (int i = 0; i < 400 && out.find("\x1b[?1049l") == out.rfind("\x1b[?1049l"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        out = term.seen();
    }
    EXPECT_NE(out.find("\x1b[?1049l"), out.rfind("\x1b[?1049l")) << "suspended and resumed";
    EXPECT_EQ(out.find("\x1b="), std::string::npos) << out;
    EXPECT_EQ(out.find(QUERY), std::string::npos) << "the console is not probed";
}

// The keys the console's keyboard shows held, for the session to read.
ShiftState consoleKeysHeld = 0;
bool heldOnTheConsole(int, ShiftState& flags) {
    flags = consoleKeysHeld;
    return true;
}

// The console sends Alt with a digit as ESC and the digit, at once, and
// its keyboard still shows Alt held: that is Alt with the digit, not Esc
// and the function key the digit stands for after Esc. Esc and then the
// digit is that function key, as in every other terminal.
TEST_F(TerminalSession, AltWithADigitOnTheConsoleIsNoFunctionKey) {
    using Keys = std::vector<std::pair<std::pair<uint8_t, uint8_t>, ShiftState>>;
    struct Case {
        const char* what;
        ShiftState held;
        char digit;
        int pauseMs;  // between the Esc and the digit; -1: both at once
        Keys keys;
    };
    const Case cases[] = {
        {"Alt-1", SHIFT_ALT, '1', -1, {{{0x78, 0x00}, SHIFT_ALT}}},
        {"Alt-0", SHIFT_ALT, '0', -1, {{{0x81, 0x00}, SHIFT_ALT}}},
        {"Esc and 1 at once", 0, '1', -1, {{{SCAN_ESC, 0x1B}, 0}, {{SCAN_F1, 0x00}, 0}}},
        {"Esc, then 0", 0, '0', 100, {{{SCAN_ESC, 0x1B}, 0}, {{SCAN_F10, 0x00}, 0}}},
    };
    FakeTerminal term({});
    SessionOptions options = term.options(false);
    options.linuxConsole = true;
    options.consoleShiftState = heldOnTheConsole;
    ASSERT_TRUE(openSession(options));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        consoleKeysHeld = c.held;
        const std::string digit(1, c.digit);
        if (c.pauseMs < 0) {
            term.send("\x1b" + digit + "z");
        } else {
            term.send("\x1b");
            std::this_thread::sleep_for(std::chrono::milliseconds(c.pauseMs));
            term.send(digit + "z");
        }
        Keys keys;
        SessionKey k{};
        while (keys.size() < 4 && nextSessionKey(k) == SessionWake::Key && k.key.scan != 0x2C)
            keys.push_back({{k.key.scan, k.key.ch}, k.shift});
        EXPECT_EQ(keys, c.keys);
    }
    consoleKeysHeld = 0;
}

TEST_F(TerminalSession, IdleComesOncePerPauseAndNeverCutsASequence) {
    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };
    FakeTerminal term({{QUERY, "\x1b[?62c"}});
    ASSERT_TRUE(openSession(term.options(false)));
    SessionKey k{};
    term.send("a");
    ASSERT_EQ(nextSessionKey(k, 150), SessionWake::Key);
    auto start = Clock::now();
    EXPECT_EQ(nextSessionKey(k, 150), SessionWake::Idle);
    EXPECT_GE(ms(Clock::now() - start), 140);

    // The same pause goes on: the next wake is the key, however late.
    std::thread later([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        term.send("b");
    });
    start = Clock::now();
    ASSERT_EQ(nextSessionKey(k, 150), SessionWake::Key);
    later.join();
    EXPECT_EQ(k.key.ch, 'b');
    EXPECT_GE(ms(Clock::now() - start), 390);
    EXPECT_EQ(nextSessionKey(k, 150), SessionWake::Idle) << "a key starts a new pause";

    // An idle time shorter than the wait for the rest of a sequence wakes
    // the reader without ending the sequence: Ins still arrives whole.
    term.send("b");
    ASSERT_EQ(nextSessionKey(k, 5), SessionWake::Key);
    term.send("\x1b[2");
    EXPECT_EQ(nextSessionKey(k, 5), SessionWake::Idle);
    term.send("~");
    ASSERT_EQ(nextSessionKey(k, 5), SessionWake::Key);
    EXPECT_EQ(k.key.scan, SCAN_INS);
}

// Keys that never pause as long as the time asked for do not put the
// wake-up off: it comes that long after the first key, and before keys
// already read.
TEST_F(TerminalSession, IdleComesOnTimeWhileKeysKeepComing) {
    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };
    constexpr int DELAY = 300;
    FakeTerminal term({{QUERY, "\x1b[?62c"}});
    ASSERT_TRUE(openSession(term.options(false)));
    SessionKey k{};
    term.send("a");
    ASSERT_EQ(nextSessionKey(k, DELAY), SessionWake::Key);
    auto first = Clock::now();
    std::atomic<bool> typing{true};
    std::atomic<int> sent{0};
    std::thread typist([&] {
        for (int i = 0; i < 20 && typing; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
            term.send("b");
            ++sent;
        }
    });
    int keys = 0;
    SessionWake wake;
    while ((wake = nextSessionKey(k, DELAY)) == SessionWake::Key) ++keys;
    auto late = ms(Clock::now() - first);
    typing = false;
    typist.join();
    EXPECT_EQ(wake, SessionWake::Idle);
    EXPECT_GE(late, DELAY - 5);
    EXPECT_LT(late, DELAY + 150) << "put off by the keys that kept coming";
    EXPECT_GE(keys, 2) << "keys came meanwhile";
    // What the typist sent after it is read, and the wake-up its first key
    // is due to bring.
    while (keys < sent)
        if (nextSessionKey(k, DELAY) == SessionWake::Key) ++keys;
    EXPECT_EQ(nextSessionKey(k, DELAY), SessionWake::Idle);

    // Keys read in one piece wait behind a wake-up that is due.
    term.send("xyz");
    ASSERT_EQ(nextSessionKey(k, DELAY), SessionWake::Key);
    EXPECT_EQ(k.key.ch, 'x');
    std::this_thread::sleep_for(std::chrono::milliseconds(DELAY + 50));
    EXPECT_EQ(nextSessionKey(k, DELAY), SessionWake::Idle);
    ASSERT_EQ(nextSessionKey(k, DELAY), SessionWake::Key);
    EXPECT_EQ(k.key.ch, 'y');
    ASSERT_EQ(nextSessionKey(k, DELAY), SessionWake::Key);
    EXPECT_EQ(k.key.ch, 'z');
}

TEST_F(TerminalSession, ATerminalThatGoesAwayEndsTheInput) {
    FakeTerminal term({{QUERY, "\x1b[?62c"}});
    ASSERT_TRUE(openSession(term.options()));
    term.stop = true;
    term.thread.join();
    term.thread = std::thread([] {});
    close(term.master);
    term.master = -1;
    SessionKey k{};
    EXPECT_EQ(nextSessionKey(k), SessionWake::EndOfInput);
}

}  // namespace
