// scripts/transcript called as a new user calls it: asked for help, or given nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "session.h"

namespace cat::test {
namespace {

#ifndef _WIN32
// Runs the script through the shell in a temporary folder and checks its exit code, that the usage
// comes on the expected stream and that the other stays empty.
TEST(Transcript, AnswersHelpAndAMissingArgumentWithItsUsage) {
  TempDir d;
  const struct {
    const char* args;
    int code;
    bool onStdout;
  } cases[] = {{"--help", 0, true}, {"-h", 0, true}, {"", 2, false}};
  for (const auto& c : cases) {
    const std::string cmd = "cd '" + d.path() + "' && bash " SOURCE_DIR "/scripts/transcript " + c.args + " >out 2>err";
    const int st = std::system(cmd.c_str());
    // A shell that did not exit normally gives -1, which matches no case.
    EXPECT_EQ(WIFEXITED(st) ? WEXITSTATUS(st) : -1, c.code) << c.args;
    const std::string out = str(d.bytes("out")), err = str(d.bytes("err"));
    const std::string& usage = c.onStdout ? out : err;
    // Searching back from position 0 matches only at the very start.
    EXPECT_EQ(usage.rfind("usage: scripts/transcript CATMNT [COMMAND...]\n", 0), 0u) << c.args << ": " << usage;
    EXPECT_EQ((c.onStdout ? err : out), "") << c.args;
  }
}
#endif

}  // namespace
}  // namespace cat::test
