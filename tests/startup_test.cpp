// Start-up sessions: the suite's files read, CMDLINE taken over, the auxiliary file checked, the
// project opened and announced, and each way start-up fails.
#include <gtest/gtest.h>

#include <functional>

#include "files/format.h"
#include "io/seqcoding.h"
#include "session.h"

namespace cat::test {
namespace {

using suite::ProjectSettings;

const std::string kStop = "Stop - Program terminated.\r\n";
const std::string kFinish = "\r\n";  // the program's end closes the pending line

// What a first run prints up to the menu prompt for a project without maps. It includes the
// initializing message, so it fits only a folder whose project file is still empty.
std::string header() { return announce("PROJ.DT", "PROJ") + count(0, "PROJ.DT", false) + kMenuRead; }

// The setup gets a new, empty folder and writes all the files the case needs. The code is 0 even
// where start-up gives up with the Stop text; 1 stands for a run-time error, whose text goes to
// err while out stays empty.
struct StartCase {
  const char* what;
  std::function<void(TempDir&)> setup;
  std::string input;
  std::string out;
  std::string err;
  int code;
};

// The default project, without a CMDLINE. Cases call it first and then add or overwrite single
// files.
void standard(TempDir& d) { suite::writeProject(d.path(), ProjectSettings{}); }

TEST(Startup, Sessions) {
  // Shared by two cases: a missing inter-process file and an empty directory name must end in the
  // same message.
  const std::string errorOpen = "\r\n *Error* - Use the OPEN command to create a \r\n project catalog.\r\n";
  const StartCase cases[] = {
      {"no inter-process file", [](TempDir&) {}, "", errorOpen + kStop + "\r\n", "", 0},
      {"no project state file",
       [](TempDir& d) {
         // Expects the same text as the complete project, so a missing state file is no error.
         suite::writeProject(d.path(), ProjectSettings{}, {.stateFile = false});
       },
       "1\n", header() + kFinish, "", 0},
      {"resumed without a question", standard, "1\n", header() + kFinish, "", 0},
      {"empty directory name",
       [](TempDir& d) {
         ProjectSettings s;
         s.dir = "";
         suite::writeProject(d.path(), s);
       },
       "", errorOpen + kStop + "\r\n", "", 0},
      {"auxiliary file missing",
       [](TempDir& d) { suite::writeProject(d.path(), ProjectSettings{}, {.auxFile = false}); }, "",
       "\r\nUse OPEN Command to Open a project first\r\n" + kStop + "\r\n", "", 0},
      {"project file missing",
       [](TempDir& d) { suite::writeProject(d.path(), ProjectSettings{}, {.projectFile = false}); }, "",
       "\r\n* ERROR * - UNABLE TO OPEN PROJECT CATALOG.:PROJ.DT" + std::string(1, '\0') +
           "\r\n Use the Open command to create a new project \r\n catalog\r\n" + kStop + "\r\n",
       "", 0},
      {"question after CMDLINE F",
       [](TempDir& d) {
         standard(d);
         // F makes the program ask for a project name, so the first input line is the answer and
         // only the second reaches the menu. PROJ is opened although the answer was "other". The
         // two blanks after the question mark are the prompt's own and the leading blank of the
         // record that continues its line.
         d.write("CMDLINE", suite::cmdlineFile('F', ""));
       },
       "other\n1\n",
       "\r\n\r\nENTER PROJECT NAME : \r\n?  INITIALIZING Project File: " + pad25("PROJ.DT") +
           "\r\n\r\nCurrent Project =PROJ" + count(0, "PROJ.DT", false) + kMenuRead + kFinish,
       "", 0},
      {"blank first column reads as false",
       [](TempDir& d) {
         standard(d);
         // Same expected text as for F, this time with an empty line as the answer.
         d.write("CMDLINE", suite::cmdlineFile(' ', ""));
       },
       "\n1\n",
       "\r\n\r\nENTER PROJECT NAME : \r\n?  INITIALIZING Project File: " + pad25("PROJ.DT") +
           "\r\n\r\nCurrent Project =PROJ" + count(0, "PROJ.DT", false) + kMenuRead + kFinish,
       "", 0},
      {"typed-ahead line lists before the menu",
       [](TempDir& d) {
         standard(d);
         // The 4 stored here runs as the first command, before any menu is shown. The expected
         // text is therefore the header with its menu cut off, then the listing, and standard
         // input needs only the 1 that finishes.
         d.write("CMDLINE", suite::cmdlineFile('T', "4"));
       },
       "1\n",
       header().substr(0, header().size() - std::string(kMenuRead).size()) +
           rec("NAME            BITS/STATUS TYPE SUBJ ITEM ITRO COLS BYTE") + count(0, "PROJ.DT", false) + kMenuRead +
           kFinish,
       "", 0},
      {"no project file name",
       [](TempDir& d) {
         // With no project name the question comes up even without a CMDLINE. After the answer
         // there is no initializing message and no announcement; the count follows directly, its
         // name being 25 NUL bytes.
         ProjectSettings s;
         s.project = "";
         s.aux = "PROJ.AX";
         s.mapCount = 3;  // not read: an empty name names no state file
         suite::writeProject(d.path(), s);
       },
       "x\n1\n",
       "* ERROR * - RESTART NOT ALLOWED - NO PATH TO <.DT> LAST USED\r\n\r\n\r\nENTER PROJECT NAME : \r\n? " +
           count(0, "", true) + kMenuRead + kFinish,
       "", 0},
      {"state file names another project",
       [](TempDir& d) {
         ProjectSettings s;
         // The name in the state file wins over the one in the inter-process file: OTHER.DT is the
         // file that gets initialized and announced.
         s.stateProject = "OTHER.DT";
         suite::writeProject(d.path(), s);
       },
       "1\n", announce("OTHER.DT", "OTHER") + count(0, "OTHER.DT", false) + kMenuRead + kFinish, "", 0},
      {"name without a full stop takes .IP after it",
       [](TempDir& d) {
         ProjectSettings s;
         s.project = "PROJ";
         // The different name proves that PROJ.IP was really read: REAL can only come from there.
         s.stateProject = "REAL.DT";
         suite::writeProject(d.path(), s);
         EXPECT_TRUE(d.has("PROJ.IP"));
       },
       "1\n", announce("REAL.DT", "REAL") + count(0, "REAL.DT", false) + kMenuRead + kFinish, "", 0},
      {"names list longer than its area",
       [](TempDir& d) {
         ProjectSettings s;
         s.names.assign(350, 7);  // 300 words are read, the rest of the record skipped
         suite::writeProject(d.path(), s);
       },
       "1\n", header() + kFinish, "", 0},
      {"auxiliary name running on into the second",
       [](TempDir& d) {
         ProjectSettings s;
         // Twelve characters fill the whole name field, leaving no terminator, so reading goes on
         // into the second name and yields ABCDEFGHIJKLMN. The helper's own auxiliary file is
         // switched off, and only a file with the joined name exists, so start-up succeeds only if
         // the names are joined.
         s.aux = "ABCDEFGHIJKL";
         s.aux2 = "MN";
         suite::writeProject(d.path(), s, {.auxFile = false});
         d.write("ABCDEFGHIJKLMN", suite::Bytes{});
       },
       "1\n", header() + kFinish, "", 0},
      {"inter-process file of four records",
       [](TempDir& d) {
         auto b = suite::intrprocFile(ProjectSettings{});
         // cut the file after its fourth record
         std::vector<std::vector<uint8_t>> recs{suite::wordText("", 25), suite::wordText("PROJ.DT", 25),
                                                suite::wordText("WORK", 8), suite::wordText("PROJ.AX", 12)};
         recs[0].resize(52);
         // All four records are complete, so the failure is an end of file at the next read, not a
         // record that is too short.
         d.write("INTRPROC", seq::encodeFile(recs));
       },
       "", "", "\r\nrun-time error F6501: READ(INTRPROC)\r\n- end of file encountered\r\n", 1},
      {"state file that is not unformatted",
       [](TempDir& d) {
         standard(d);
         // The file exists but lacks the record structure, which is an error, whereas a missing
         // state file is accepted.
         d.write("PROJ.IP", std::string("PLAIN TEXT\r\n"));
       },
       "", "", "\r\nrun-time error F6419: READ(PROJ.IP)\r\n- file is not in unformatted sequential form\r\n", 1},
      {"state file record too short",
       [](TempDir& d) {
         standard(d);
         // Each inner list is one record holding a 16-bit word, low byte first: 0, then 1. The
         // second record is present but ends before the word its count promises, hence F6508 and
         // not the end-of-file error F6501.
         d.write("PROJ.IP", seq::encodeFile({{0, 0}, {1, 0}}));  // a count of 1 and no word
       },
       "", "", "\r\nrun-time error F6508: READ(PROJ.IP)\r\n- record too short for the data requested\r\n", 1},
      {"CMDLINE with a bad flag",
       [](TempDir& d) {
         standard(d);
         // T, F and a blank are accepted in the first column, as the cases above show; X is not a
         // logical value.
         d.write("CMDLINE", std::string("X 0  50\r\n"));
       },
       "", "", "\r\nrun-time error F6507: READ(CMDLINE)\r\n- invalid logical value\r\n", 1},
      {"empty CMDLINE",
       [](TempDir& d) {
         standard(d);
         // An empty CMDLINE differs from a missing one: without the file the project is resumed,
         // but with it the first read meets the end of file.
         d.write("CMDLINE", std::string());
       },
       "", "", "\r\nrun-time error F6501: READ(CMDLINE)\r\n- end of file encountered\r\n", 1},
  };
  for (const auto& c : cases) {
    // A new folder for each case, removed at the end of the pass, so no case sees files left by
    // another.
    TempDir d;
    c.setup(d);
    // Taken after the setup, so the comparison below covers only what the run did. For the failing
    // CMDLINE cases it also means that CMDLINE must still be there.
    const auto before = d.names();
    const Result r = run(d, c.input);
    EXPECT_EQ(r.out, c.out) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
    EXPECT_EQ(r.code, c.code) << c.what;
    if (c.code == 1) {
      EXPECT_EQ(d.names(), before) << c.what;  // a failed start-up changes no file
    }
  }
}

TEST(Startup, CmdlineIsReadOnceAndDeleted) {
  TempDir d;
  standard(d);
  // The stored 1 finishes the session before a menu appears, which is why standard input can be
  // empty and the expected text has no menu.
  d.write("CMDLINE", suite::cmdlineFile('T', "1"));
  Result r = run(d, "");
  EXPECT_EQ(r.out, announce("PROJ.DT", "PROJ") + count(0, "PROJ.DT", false) + kFinish);
  EXPECT_FALSE(d.has("CMDLINE"));
  r = run(d, "1\n");  // the second run resumes without it
  // The first run already initialized the project file, so the announcement comes without the
  // initializing message.
  EXPECT_EQ(r.out, announce("PROJ.DT", "PROJ", false) + count(0, "PROJ.DT", false) + kMenuRead + kFinish);
}

TEST(Startup, AuxiliaryRecordRepairedAndMasterInitialized) {
  TempDir d;
  ProjectSettings s;
  s.master = "MASTER";
  suite::writeProject(d.path(), s);
  const Result r = run(d, "1\n");
  EXPECT_EQ(d.bytes("PROJ.AX"), suite::Bytes(512, 0));
  // A fresh catalog is one record of zeros except for the header's last-record value of 1. MASTER
  // and the project file must both match it byte for byte.
  suite::Bytes init(DIR_RECORD_BYTES, 0);
  dir_set_header_last(init.data(), 1);
  EXPECT_EQ(d.bytes("MASTER"), init);
  EXPECT_EQ(d.bytes("PROJ.DT"), init);
  // 27 is the length of the text before the name and 25 that of the padded name. Looking at the
  // very start of the output shows that MASTER is initialized before the project file.
  EXPECT_EQ(r.out.substr(0, 27 + 25), "INITIALIZING Project File: " + pad25("MASTER"));
}

TEST(Startup, InputChannelFromAFileNamedOnTheCommandLine) {
  TempDir d;
  ProjectSettings s;
  // With this channel the commands come from the file given as argument, so standard input stays
  // empty in both runs below.
  s.conIn = 9;
  suite::writeProject(d.path(), s);
  d.write("SCRIPT", std::string("4\r\n1\r\n"));
  const Result r = run(d, "", {"SCRIPT"});
  // No "? " prompt appears when reading from a file. The menu ends in one blank, as its last
  // appearance shows; the second blank before NAME is the leading one of the listing's record,
  // which continues the menu's line.
  EXPECT_EQ(r.out, announce("PROJ.DT", "PROJ") + count(0, "PROJ.DT", false) +
                       "\r\n      1-FINISH 2-ADD 3-FIND 4-LIST 5-DELETE  NAME            BITS/STATUS TYPE SUBJ ITEM "
                       "ITRO COLS BYTE" +
                       count(0, "PROJ.DT", false) + "\r\n      1-FINISH 2-ADD 3-FIND 4-LIST 5-DELETE " + kFinish);
  EXPECT_EQ(r.code, 0);

  // The file read past its end: the session ends as FINISH ends it.
  d.write("SHORT", std::string("4\r\n"));
  // This runs in the same folder, where the project file is already initialized. The list command
  // is carried out, then the next read finds no line; the message goes to standard output and the
  // exit code is still 0.
  const Result e = run(d, "", {"SHORT"});
  EXPECT_NE(e.out.find(" *READIN*  END OF INPUT FILE ENCOUNTERED"), std::string::npos);
  EXPECT_EQ(e.code, 0);
}

}  // namespace
}  // namespace cat::test
