// catmnt's command line as a user meets it: only a sole --help, -h or --version is an option;
// every other command line is the list of file words, whatever its words look like.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "session.h"

namespace cat::test {
namespace {

#ifndef _WIN32
struct Shell {
  int code;
  std::string out, err;
};

// Runs the catmnt binary in the folder with the words (quoted for the shell), input from nowhere.
Shell catmnt(const TempDir& d, const std::vector<std::string>& words) {
  std::string cmd = "cd '" + d.path() + "' && " CATMNT_BINARY;
  for (const std::string& w : words) cmd += " '" + w + "'";
  cmd += " </dev/null >'" + d.at("out.txt") + "' 2>'" + d.at("err.txt") + "'";
  const int st = std::system(cmd.c_str());
  Shell r{WIFEXITED(st) ? WEXITSTATUS(st) : -1, str(d.bytes("out.txt")), str(d.bytes("err.txt"))};
  std::remove(d.at("out.txt").c_str());
  std::remove(d.at("err.txt").c_str());
  return r;
}

TEST(CatmntCommandLine, SoleOptionsAnswerAndTouchNothing) {
  TempDir d;
  const Shell version = catmnt(d, {"--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.err, "");
  EXPECT_EQ(version.out, "catmnt " CATMNT_VERSION "\nLicense: MIT (Expat)\n");
  for (const char* help : {"--help", "-h"}) {
    const Shell h = catmnt(d, {help});
    EXPECT_EQ(h.code, 0) << help;
    EXPECT_EQ(h.out.rfind("usage: catmnt [FILE...]\n", 0), 0u) << help << ": " << h.out;
  }
  // No session ran: an empty folder stays empty (no MASTER, no project file initialized).
  EXPECT_EQ(d.names(), std::vector<std::string>{});
  // An answer that cannot be shown is no success.
  const std::string full = std::string(CATMNT_BINARY) + " --version >/dev/full 2>'" + d.at("err.txt") + "'";
  const int st = std::system(full.c_str());
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 1);
  EXPECT_EQ(str(d.bytes("err.txt")), "catmnt: standard output: cannot be written: No space left on device\r\n");
}

// A project whose state file sends console input to the file named by the first word; files
// named like the options hold a LIST and a FINISH.
void scriptedProject(const TempDir& d) {
  suite::ProjectSettings s;
  s.conIn = 9;
  suite::writeProject(d.path(), s);
  for (const char* name : {"--version", "--help", "-h"}) d.write(name, std::string("4\r\n1\r\n"));
}

TEST(CatmntCommandLine, AnyOtherWordsNameFiles) {
  // A word that looks like an option, but is not alone, is the input file's name: the binary's
  // session is the in-process session given the same words.
  const std::vector<std::vector<std::string>> cases = {
      {"--version", "x"}, {"--help", "--version"}, {"-h", "-h"}, {"--version", "--version"}};
  for (const auto& words : cases) {
    TempDir bin, in;
    scriptedProject(bin);
    scriptedProject(in);
    const Shell r = catmnt(bin, words);
    const Result expected = run(in, "", words);
    EXPECT_EQ(r.code, 0) << words[0] << " " << words[1];
    EXPECT_EQ(r.out, expected.out) << words[0] << " " << words[1];
    EXPECT_EQ(r.err, "") << words[0] << " " << words[1];
    EXPECT_NE(r.out.find("NAME            BITS/STATUS"), std::string::npos) << "the file's LIST was not run";
  }
  // Another spelling of an option, alone, names a file too (here a missing one).
  for (const char* word : {"-v", "--Version", "-help", "--license"}) {
    TempDir bin, in;
    scriptedProject(bin);
    scriptedProject(in);
    const Shell r = catmnt(bin, {word});
    const Result expected = run(in, "", {word});
    EXPECT_EQ(r.code, expected.code) << word;
    EXPECT_EQ(r.out, expected.out) << word;
    EXPECT_EQ(r.err, expected.err) << word;
    EXPECT_EQ(r.out.find("catmnt " CATMNT_VERSION), std::string::npos) << word;
  }
}
#endif

}  // namespace
}  // namespace cat::test
