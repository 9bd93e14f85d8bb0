// The picture tools over the three view files.
#include "cli/view_tools.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <thread>

#include "cli/tool_support.h"
#include "core/arith.h"
#include "view/view.h"

namespace velomi::e2e {
namespace {

// The lines stand in the order of a .fid: the type second, the corner and step next, the size at
// index 7 and 8, the parameter at 10 and 11, the limit last. Numbers are padded to 20 characters,
// sign included, so a negative one has 17 decimals and a positive one 18. Spelled this way, the
// files can be compared byte for byte.
const std::vector<std::string> kJulia = {"Julia 1",
                                         "102",
                                         "-2.50000000000000000",
                                         "1.875000000000000000",
                                         "0.031250000000000000",
                                         "1",
                                         "1",
                                         "160",
                                         "120",
                                         "FIRE.PAL",
                                         "-0.70000000000000000",
                                         "0.270150000000000000",
                                         "69"};

TEST(ViewTool, ConvertsBetweenTheFilesKeepingEveryByte) {
  UserFolder user;
  user.Write("j.fid", DefinitionFile(kJulia));
  ToolRun r = RunTool(user.work(), {"view", "j.fid", "-o", "j.velomi"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "j.velomi\n");
  // The .velomi takes over the digits as the .fid spells them, trailing zeros included. Shortened
  // to "-2.5", the text would no longer show the original spelling.
  EXPECT_NE(user.Read("j.velomi").find("left = \"-2.50000000000000000\""), std::string::npos) << user.Read("j.velomi");
  r = RunTool(user.work(), {"view", "j.velomi", "-o", "back.fid"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(user.Read("back.fid"), DefinitionFile(kJulia));

  // The picture of the .velomi is the picture of the .fid, and its PNG gives the .velomi back.
  r = RunTool(user.work(), {"render", "j.fid", "-o", "fid.png", "--quiet"});
  ASSERT_EQ(r.code, 0) << r.err;
  r = RunTool(user.work(), {"render", "j.velomi", "-o", "velomi.png", "--quiet"});
  ASSERT_EQ(r.code, 0) << r.err;
  // The decoded samples are compared, not the files, because the PNG made from a .velomi also
  // carries the view as text.
  const test::PngFile a = test::ReadPng((user.work() / "fid.png").string());
  const test::PngFile b = test::ReadPng((user.work() / "velomi.png").string());
  ASSERT_TRUE(a.ok && b.ok);
  // Equal samples alone would also hold for two pictures of the same wrong size.
  EXPECT_EQ(a.width, 160u);
  EXPECT_TRUE(a.samples == b.samples);
  r = RunTool(user.work(), {"view", "velomi.png", "-o", "again.velomi"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(user.Read("again.velomi"), user.Read("j.velomi"));
  // A PNG of a .fid carries no more than before.
  for (const auto& [key, text] : test::ReadPngTexts((user.work() / "fid.png").string()))
    EXPECT_NE(key, view::kVelomiChunkKey) << text;
  // The view stored in the PNG can leave as a .fid too, with the bytes it started from.
  r = RunTool(user.work(), {"view", "velomi.png", "-o", "png.fid"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(user.Read("png.fid"), DefinitionFile(kJulia));
}

TEST(ViewTool, RefusesAFidThatWouldLoseDigitsUnlessToldToRound) {
  UserFolder user;
  // left has 33 decimals and a negative number keeps 17, so 16 are lost. top has 21 and keeps 18,
  // so 3 are lost. The step 1.5e-15 ends at the 16th decimal and fits, so the message leaves it
  // out.
  user.Write("deep.velomi",
             "type = 101\nleft = \"-0.743643887037158704752191506114774\"\ntop = \"0.131825904205311970493\"\n"
             "step = \"1.5e-15\"\nwidth = 48\nheight = 36\nlimit = 1000\n");
  ToolRun r = RunTool(user.work(), {"view", "deep.velomi", "-o", "d.fid"});
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err,
            "velomi view: \"deep.velomi\": a .fid would round left (16 digits lost), top (3 digits lost) (--round "
            "writes it rounded)\n");
  // A refusal must come without leaving an output file behind.
  EXPECT_FALSE(user.Has("d.fid"));
  r = RunTool(user.work(), {"view", "deep.velomi", "-o", "d.fid", "--round"});
  ASSERT_EQ(r.code, 0) << r.err;
  // Rounded as the program writes the double the view gives, so that it draws the same picture.
  const ProgramState whole = view::StateOf(view::ReadViewFile((user.work() / "deep.velomi").string()).view);
  const ProgramState rounded = view::StateOf(view::ReadViewFile((user.work() / "d.fid").string()).view);
  // Doubles between 0.5 and 1 lie about 1.1e-16 apart, while writing 17 decimals moves the value
  // by at most 5e-18. The rounded text therefore reads back as the same double.
  EXPECT_EQ(DoubleBits(whole.left), DoubleBits(rounded.left));
  EXPECT_EQ(DoubleBits(whole.top), DoubleBits(rounded.top));
  EXPECT_EQ(DoubleBits(whole.step), DoubleBits(rounded.step));
  // Swedish too, and the digits a double holds are no loss.
  r = RunTool(user.work(), {"view", "deep.velomi", "-o", "e.fid", "--lang", "sv"});
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("en .fid skulle avrunda left (16 siffror går förlorade)"), std::string::npos) << r.err;
  user.Write("shallow.velomi",
             "type = 102\nleft = \"-2.5\"\ntop = \"1.875\"\nstep = \"0.03125\"\nwidth = 160\n"
             "height = 120\nparameter = [\"-0.7\", \"0.27015\"]\n");
  r = RunTool(user.work(), {"view", "shallow.velomi", "-o", "s.fid"});
  ASSERT_EQ(r.code, 0) << r.err;
  // Index 11 is the second parameter. The double nearest 0.27015 shows a final 1 at 18 decimals,
  // yet the text reads back as that same double, so nothing counts as lost and --round is not
  // needed. Lines here splits text into lines.
  EXPECT_EQ(Lines(user.Read("s.fid"))[11], "0.270150000000000001");  // as the program writes the double
}

TEST(ViewTool, ALimitBeyondTheProgramsFieldIsRefusedWhereTheProgramWouldDrawIt) {
  UserFolder user;
  // Within the doubles' range, so the program's own engine would draw it.
  user.Write("high.velomi",
             "type = 101\nleft = \"-2.5\"\ntop = \"1.875\"\nstep = \"0.625\"\nwidth = 8\nheight = 6\n"
             "limit = 50000\n");
  struct Case {
    std::vector<std::string> args;
    std::string said;
  };
  // render and info share this wording. view has its own, since there the .fid is what cannot hold
  // the number.
  const std::string field = "\"high.velomi\": the iteration limit 50000 is above 32767";
  const std::vector<Case> cases = {
      {{"render", "high.velomi", "-o", "x.png"}, "velomi render: " + field},
      {{"info", "high.velomi"}, "velomi info: " + field},
      {{"view", "high.velomi", "-o", "x.fid"},
       "velomi view: \"high.velomi\": a .fid holds iteration limits up to 32767, not 50000"},
  };
  for (const Case& c : cases) {
    const ToolRun r = RunTool(user.work(), c.args);
    EXPECT_EQ(r.code, 2) << c.args[0];
    EXPECT_EQ(r.err.rfind(c.said, 0), 0u) << r.err;
    // Exactly one line feed means the whole error is a single line.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.out, "") << c.args[0];
  }
  EXPECT_FALSE(user.Has("x.png"));
  EXPECT_FALSE(user.Has("x.fid"));
  // The deep engine takes it when told to, with the file's limit.
  const ToolRun deep = RunTool(user.work(), {"render", "high.velomi", "-o", "d.png", "--deep", "--quiet"});
  EXPECT_EQ(deep.code, 0) << deep.err;
  EXPECT_TRUE(user.Has("d.png"));
}

TEST(ViewTool, AMalformedVelomiIsOneLineExitTwoAndNothingWritten) {
  UserFolder user;
  user.Write("bad.velomi", "# my view\ntype = 101\nleft = \"-2.5\"\ntop = 1.875\n");
  // Only the first element names its type; the others are converted to it. Each command must give
  // the same message after its own name, so args[0] builds the expected text.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"render", "bad.velomi", "-o", "x.png"},
                                               {"view", "bad.velomi", "-o", "x.fid"},
                                               {"info", "bad.velomi"},
                                               {"cycle", "bad.velomi", "-o", "x.gif"}}) {
    const ToolRun r = RunTool(user.work(), args);
    EXPECT_EQ(r.code, 2) << args[0];
    EXPECT_EQ(r.err, "velomi " + args[0] +
                         ": \"bad.velomi\", line 4: top needs a decimal number in quotes, such as \"-2.5\"\n");
  }
  for (const char* name : {"x.png", "x.fid", "x.gif"}) EXPECT_FALSE(user.Has(name)) << name;
  user.Write("broken.velomi", "type = 101\nleft = \"-2.5\n");
  const ToolRun r = RunTool(user.work(), {"info", "broken.velomi"});
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err.rfind("velomi info: \"broken.velomi\", line 2: ", 0), 0u) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

// A pipe cannot be rewound or opened a second time for the same bytes, so ReadViewFile has to tell
// the format and parse the view from one pass over the data.
TEST(ViewFiles, AViewIsReadFromAPipe) {
  test::TempFolder folder;
  ASSERT_EQ(::mkfifo("pipe", 0600), 0);
  const std::string text = view::VelomiText(view::View{});
  // Opening a pipe for writing waits until someone opens it for reading, so writing on the test's
  // own thread would block forever. Closing it gives the reader its end of file.
  std::thread writer([&] {
    std::FILE* f = std::fopen("pipe", "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  });
  const view::ViewFile file = view::ReadViewFile("pipe");
  // The thread uses text by reference, so it must finish before text goes out of scope.
  writer.join();
  EXPECT_EQ(file.view, view::View{});
}

}  // namespace
}  // namespace velomi::e2e
