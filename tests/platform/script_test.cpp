// The key-script language and its delivery by the scripted front end.
#include "platform/script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/exit.h"
#include "platform/scripted_front_end.h"
#include "support/harness.h"

namespace velomi {
namespace {

// One item per word: "97", "0 72" for an extended key, "S" before a shifted key, "pN " before a
// key with a poll count, "shot:NAME".
std::string Describe(const std::vector<ScriptItem>& items) {
  std::string out;
  for (const auto& item : items) {
    if (!out.empty()) out += " | ";
    if (item.kind == ScriptItem::Kind::kShot) {
      out += "shot:" + item.shot;
      continue;
    }
    if (item.kind == ScriptItem::Kind::kGesture) {
      const Gesture& g = item.gesture;
      if (item.polls >= 0) out += "p" + std::to_string(item.polls) + " ";
      out += "g" + std::to_string(static_cast<int>(g.kind)) + "(" + std::to_string(g.x) + "," + std::to_string(g.y) +
             "," + std::to_string(g.x2) + "," + std::to_string(g.y2) + "," + std::to_string(g.amount) + ")";
      continue;
    }
    if (item.polls >= 0) out += "p" + std::to_string(item.polls) + " ";
    if (item.shift) out += "S";
    for (std::size_t i = 0; i < item.bytes.size(); ++i) out += (i ? " " : "") + std::to_string(item.bytes[i]);
  }
  return out;
}

TEST(Script, ParsesEveryToken) {
  struct Case {
    const char* script;
    const char* items;
  } cases[] = {
      {"a Z", "97 | 32 | 90"},
      {"\xC3\xA4\xC3\xB6\xC3\xA5\xC3\x84\xC3\x96\xC3\x85", "132 | 148 | 134 | 142 | 153 | 143"},  // äöåÄÖÅ
      {"\xE2\x96\x88\xCF\x80", "219 | 227"},                                                      // block, pi
      {"{{", "123"},
      {"{{enter}", "123 | 101 | 110 | 116 | 101 | 114 | 125"},
      {"}", "125"},
      {"{enter}{esc}{bs}{tab}{space}", "13 | 27 | 8 | 9 | 32"},
      {"{Enter}{SPACE}", "13 | 32"},
      {"{up}{down}{left}{right}{home}{end}", "0 72 | 0 80 | 0 75 | 0 77 | 0 71 | 0 79"},
      {"{pgup}{pgdn}{ins}{del}", "0 73 | 0 81 | 0 82 | 0 83"},
      {"{f1}{f2}{f9}{f10}{f11}{f12}", "0 59 | 0 60 | 0 67 | 0 68 | 0 133 | 0 134"},
      {"{shift+z}{shift+Z}{shift+up}{shift+enter}", "S122 | S90 | S0 72 | S13"},
      {"{shift+\xC3\xA4}", "S132"},
      {"{code:0}{code:255}{code:007}", "0 | 255 | 7"},
      {"{poll:5}a{poll:0}{up}b", "p5 97 | p0 0 72 | 98"},
      {"{poll:3}{shot:x}a", "shot:x | p3 97"},
      {"{shot:m}", "shot:m"},
      {"{shot:run-1_b}q", "shot:run-1_b | 113"},
      {"a\nb\r\nc", "97 | 98 | 99"},
      // Gestures, by kind: click 0, right click 1, double click 2, move 3, drag 4, wheel 5, save 6,
      // back 7, forward 8.
      {"{click:3,4}{rclick:-5,0}{dclick:0,-7}{move:100000,2}",
       "g0(3,4,0,0,0) | g1(-5,0,0,0,0) | g2(0,-7,0,0,0) | g3(100000,2,0,0,0)"},
      {"{poll:9}{drag:1,2,-3,400}{wheel:-3@5,6}{wheel:100@0,0}",
       "p9 g4(1,2,-3,400,0) | g5(5,6,0,0,-3) | g5(0,0,0,0,100)"},
      {"{ctrl+s}{alt+left}{alt+right}", "g6(0,0,0,0,0) | g7(0,0,0,0,0) | g8(0,0,0,0,0)"},
      // pan 9, poster 10, cycle GIF 11.
      {"{pan:1,2,3,4}{ctrl+p}{ctrl+g}", "g9(1,2,3,4,0) | g10(0,0,0,0,0) | g11(0,0,0,0,0)"},
      {"", ""},
  };
  for (const auto& c : cases) {
    std::vector<ScriptItem> items;
    ASSERT_NO_THROW(items = ParseScript(c.script)) << c.script;
    EXPECT_EQ(Describe(items), c.items) << c.script;
  }
}

TEST(Script, RejectsMalformedScripts) {
  const char* bad[] = {
      "{nope}",
      "{}",
      "{enter",
      "ab{",
      "{shift+}",
      "{shift+nope}",
      "{code:256}",
      "{code:}",
      "{code:-1}",
      "{code:x}",
      "{poll:}",
      "{poll:x}a",
      "a{poll:3}",
      "{poll:1}",
      "{shot:}",
      "{shot:a/b}",
      "{shot:.hid}",
      "\xE2\x82\xAC",  // euro sign
      "\xFF",
      "\xC3",
      "{\xC3\xA4\xC3\xA4}",
      "{poll:9999999999}a",  // beyond the largest count, and beyond a 32-bit long
      "{poll:2000000001}a",
      "{click:}",
      "{click:1}",
      "{click:1,2,3}",
      "{click:1,x}",
      "{click:100001,0}",
      "{rclick:1,,2}",
      "{drag:1,2,3}",
      "{drag:1,2,3,4,5}",
      "{wheel:0@1,1}",
      "{wheel:101@1,1}",
      "{wheel:3}",
      "{wheel:@1,1}",
      "{move:--1,2}",
      "{ctrl+x}",
  };
  for (const char* script : bad) EXPECT_THROW(ParseScript(script), ScriptError) << script;
  try {
    ParseScript("ab{nope}");
    FAIL();
  } catch (const ScriptError& e) {
    EXPECT_NE(std::string(e.what()).find("character 3"), std::string::npos) << e.what();
  }
  try {
    ParseScript("a{drag:1,2}");
    FAIL();
  } catch (const ScriptError& e) {
    EXPECT_EQ(std::string(e.what()), "key script: a malformed gesture {drag:1,2} at character 2");
  }
}

ScriptedFrontEnd FrontEnd(const char* script, long patience) { return ScriptedFrontEnd(ParseScript(script), patience); }

// Key-pressed tests until one sees a key; returns how many saw none.
long MissesBeforeKey(ScriptedFrontEnd& fe, long limit = 100) {
  long misses = 0;
  while (!fe.KeyPressed() && misses < limit) ++misses;
  return misses;
}

TEST(ScriptedFrontEnd, KeysBecomeAvailableAfterThePatienceOrAtOnceToReadKey) {
  for (long patience : {0L, 1L, 7L}) {
    auto fe = FrontEnd("ab", patience);
    EXPECT_EQ(MissesBeforeKey(fe), patience);
    EXPECT_TRUE(fe.KeyPressed());  // stays available until read
    EXPECT_EQ(fe.ReadKey(), 'a');
    EXPECT_EQ(MissesBeforeKey(fe), patience);  // counting starts afresh after a read
    EXPECT_EQ(fe.ReadKey(), 'b');
  }
  auto fe = FrontEnd("xy", 5);
  EXPECT_EQ(fe.ReadKey(), 'x');  // a blocking read does not wait for the patience
  fe.KeyPressed();
  fe.KeyPressed();
  EXPECT_EQ(fe.ReadKey(), 'y');
  EXPECT_EQ(fe.KeysRead(), 2u);
}

TEST(ScriptedFrontEnd, PollCountsAreExact) {
  auto fe = FrontEnd("{poll:3}a{poll:0}b{poll:1}{shot:s}c", 1000);
  EXPECT_EQ(MissesBeforeKey(fe), 3);
  EXPECT_EQ(fe.ReadKey(), 'a');
  EXPECT_EQ(MissesBeforeKey(fe), 0);
  EXPECT_EQ(fe.ReadKey(), 'b');
  EXPECT_EQ(MissesBeforeKey(fe), 1);  // the count belongs to the key, past the shot before it
  EXPECT_EQ(fe.ReadKey(), 'c');
  // Then the patience again, and the script is used up.
  long misses = 0;
  try {
    for (;;)
      if (!fe.KeyPressed()) ++misses;
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.code, 0);
  }
  EXPECT_EQ(misses, 1000);
}

// A program that tests for a key up to `n` times (n from a repeating list), reads what it finds
// and starts again, until the script ends the run; the trace lists every key and shot with the
// number of tests made before it. `batched` makes the tests with MissKeyTests as far as it goes.
std::vector<std::string> PollingTrace(const char* script, long patience, const std::vector<std::uint64_t>& ns,
                                      bool batched) {
  auto fe = FrontEnd(script, patience);
  std::vector<std::string> trace;
  fe.onShot = [&](const std::string& name) { trace.push_back(name + "@" + std::to_string(fe.KeyPressedTests())); };
  try {
    for (std::size_t round = 0;; ++round) {
      const std::uint64_t n = ns[round % ns.size()];
      bool found = false;
      for (std::uint64_t made = 0; made < n && !found;) {
        const std::uint64_t quiet = batched ? fe.MissKeyTests(n - made) : 0;
        EXPECT_LE(quiet, n - made);
        made += quiet;
        if (made == n) break;
        found = fe.KeyPressed();
        ++made;
      }
      if (found) trace.push_back(std::to_string(fe.ReadKey()) + "@" + std::to_string(fe.KeyPressedTests()));
      if (round > 10000) break;
    }
  } catch (const ProgramExit& e) {
    trace.push_back("end " + std::to_string(e.code) + "@" + std::to_string(fe.KeyPressedTests()));
  }
  return trace;
}

TEST(ScriptedFrontEnd, BatchedMissedTestsEqualSingleTests) {
  const std::vector<std::vector<std::uint64_t>> counts = {{1}, {2, 5}, {1000}, {7, 1, 64, 3}, {100000}};
  for (const char* script : {"{poll:3}a{poll:0}b{poll:1}{shot:s}c", "{shot:one}x{up}{poll:40}y{shot:end}",
                             "{poll:999}z{poll:1000}z{poll:1001}{f12}", ""}) {
    for (long patience : {0L, 1L, 13L, 1000L}) {
      for (const auto& ns : counts) {
        SCOPED_TRACE(std::string(script) + " patience " + std::to_string(patience) + " n " + std::to_string(ns[0]));
        const auto single = PollingTrace(script, patience, ns, false);
        EXPECT_EQ(PollingTrace(script, patience, ns, true), single);
        EXPECT_EQ(single.back().rfind("end 0@", 0), 0u);
      }
    }
  }
  // A key already available, or a scan code still to read, stops the batch at once.
  auto fe = FrontEnd("{up}a", 0);
  EXPECT_EQ(fe.MissKeyTests(5), 0u);
  EXPECT_TRUE(fe.KeyPressed());
  EXPECT_EQ(fe.ReadKey(), 0);
  EXPECT_EQ(fe.MissKeyTests(5), 0u);
  EXPECT_EQ(fe.ReadKey(), 72);
  EXPECT_EQ(fe.KeyPressedTests(), 1u);  // only the one that found the key
}

TEST(ScriptedFrontEnd, ExtendedKeysArriveAsTwoReads) {
  auto fe = FrontEnd("{up}{f12}q", 10);
  EXPECT_EQ(fe.ReadKey(), 0);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(fe.KeyPressed());  // the scan code waits
  EXPECT_EQ(fe.ReadKey(), 72);
  EXPECT_FALSE(fe.KeyPressed());
  EXPECT_EQ(fe.ReadKey(), 0);
  EXPECT_EQ(fe.ReadKey(), 134);
  EXPECT_EQ(fe.ReadKey(), 'q');
}

TEST(ScriptedFrontEnd, ShiftIsHeldWhileItsKeyIsHandled) {
  auto fe = FrontEnd("a{shift+z}{shift+right}b", 2);
  EXPECT_FALSE(fe.ShiftHeld());
  EXPECT_EQ(fe.ReadKey(), 'a');
  EXPECT_FALSE(fe.ShiftHeld());
  EXPECT_EQ(fe.ReadKey(), 'z');
  EXPECT_TRUE(fe.ShiftHeld());
  EXPECT_FALSE(fe.KeyPressed());  // the program goes on handling z: still held
  EXPECT_TRUE(fe.ShiftHeld());
  EXPECT_EQ(fe.ReadKey(), 0);
  EXPECT_TRUE(fe.ShiftHeld());
  EXPECT_EQ(fe.ReadKey(), 77);
  EXPECT_TRUE(fe.ShiftHeld());
  EXPECT_EQ(fe.ReadKey(), 'b');
  EXPECT_FALSE(fe.ShiftHeld());
}

TEST(ScriptedFrontEnd, ShotsAreTakenWhenTheProgramNextWaits) {
  auto fe = FrontEnd("{shot:one}a{shot:two}{shot:three}b{shot:last}", 2);
  std::vector<std::string> taken;
  std::vector<std::uint64_t> atKeysRead;
  fe.onShot = [&](const std::string& name) {
    taken.push_back(name);
    atKeysRead.push_back(fe.KeysRead());
  };
  EXPECT_TRUE(taken.empty());
  EXPECT_EQ(fe.ReadKey(), 'a');
  EXPECT_EQ(taken, (std::vector<std::string>{"one"}));
  EXPECT_FALSE(fe.KeyPressed());
  EXPECT_FALSE(fe.KeyPressed());
  EXPECT_EQ(taken.size(), 1u);  // the program is still busy
  EXPECT_TRUE(fe.KeyPressed());
  EXPECT_EQ(taken, (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_EQ(fe.ReadKey(), 'b');
  try {
    fe.ReadKey();
    FAIL() << "the run should have ended";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.code, 0);
  }
  EXPECT_EQ(taken, (std::vector<std::string>{"one", "two", "three", "last"}));
  EXPECT_EQ(atKeysRead, (std::vector<std::uint64_t>{0, 1, 1, 2}));
}

TEST(ScriptedFrontEnd, TheRunEndsWithCodeZeroWhenTheScriptIsUsedUp) {
  {
    test::Harness h("", 3);
    EXPECT_EQ(h.Run([](ProgramState&, Platform& io) { io.ReadKey(); }), 0);
  }
  {
    test::Harness h("k", 3);
    int misses = 0;
    EXPECT_EQ(h.Run([&](ProgramState&, Platform& io) {
      io.ReadKey();
      for (;;)
        if (!io.KeyPressed()) ++misses;
    }),
              0);
    EXPECT_EQ(misses, 3);
  }
  {
    test::Harness h("a", 3);
    h.Keys("{poll:0}b");  // keys added later are delivered in turn
    std::string got;
    EXPECT_EQ(h.Run([&](ProgramState&, Platform& io) {
      for (;;) got.push_back(static_cast<char>(io.ReadKey()));
    }),
              0);
    EXPECT_EQ(got, "ab");
  }
}

TEST(ScriptedFrontEnd, DelaysAndRetracesTakeNoTime) {
  auto fe = FrontEnd("", 1);
  for (int i = 0; i < 1000; ++i) {
    fe.Delay(60000);
    fe.WaitForRetrace();
  }
  fe.Delay(-5);
  EXPECT_EQ(fe.DelayTotal(), 60000000u);
  EXPECT_EQ(fe.Retraces(), 1000u);
}

}  // namespace
}  // namespace velomi
