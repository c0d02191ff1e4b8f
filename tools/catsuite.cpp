// catsuite: writes the files that the suite's other programs leave in a working directory, reads,
// checks and repairs catalogs without the dialogue, adds and removes maps as the menu does, and
// takes stock of whole archives. main reads the command line into the subcommand it names and
// runs it; a write of the output that fails ends it with exit status 2.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string_view>

#include "commands.h"
#include "common.h"
#include "std_output.h"
#include "platform/system_console.h"

namespace {

using cat::tool::Subcommand;

// The first word of the command line that names no subcommand, where a subcommand is due (a
// subcommand's own words and the global options skipped); "" when there is none to complain of.
std::string unknownSubcommand(int argc, char** argv, bool& none) {
  none = true;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "-C" || a == "--folder") {
      ++i;
      continue;
    }
    if (a.substr(0, 2) == "-C" || a.substr(0, 9) == "--folder=") continue;
    if (!a.empty() && a[0] == '-') {
      none = false;  // an option (help, version, or one CLI11 names itself)
      return "";
    }
    none = false;
    for (const Subcommand& s : cat::tool::subcommands())
      if (a == s.name) return "";
    return std::string(a);
  }
  return "";
}

// The exit status once standard output is flushed: 2, after saying so, when it could not be written.
int written(int code, const cat::tool::StdOutput& output) {
  std::cout.flush();
  if (std::cout && output.error() == 0) return code;
  std::cerr << "catsuite: standard output: cannot be written"
            << (output.error() > 0 ? std::string(" (") + std::strerror(output.error()) + ")" : "") << "\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  cat::keepStandardStreams();  // no file opened below can take the place of a standard stream
  cat::tool::StdOutput output;
  // Standard output goes through the buffer for as long as main runs; the stream's own comes
  // back before the program's end flushes it.
  struct Restore {
    std::streambuf* old;
    ~Restore() { std::cout.rdbuf(old); }
  } restore{std::cout.rdbuf(&output)};
  CLI::App app{"catsuite: the suite's files for catmnt, and catalog reports and repair.\n"
               "Exit status: 0 success (check, scan: no finding), 1 findings, or names not done, 2 any error."};
  app.require_subcommand(1);
  app.set_version_flag("--version", "catsuite " CATMNT_VERSION "\nLicense: MIT (Expat)");
  std::string folder = ".";
  app.add_option("-C,--folder", folder, "working directory (default: the current one)");
  std::vector<std::pair<CLI::App*, std::unique_ptr<cat::tool::Command>>> commands;
  for (const Subcommand& s : cat::tool::subcommands()) {
    auto command = s.make();
    CLI::App* sub = app.add_subcommand(s.name, s.help);
    command->define(*sub);
    commands.emplace_back(sub, std::move(command));
  }

  bool none = false;
  const std::string unknown = unknownSubcommand(argc, argv, none);
  if (!unknown.empty() || none) {
    std::cerr << "catsuite: " << (none ? "a subcommand is required" : "unknown subcommand '" + unknown + "'")
              << "; the subcommands are: " << cat::tool::subcommandNames() << "\nRun with --help for more information.\n";
    return 2;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return written(app.exit(e), output);
  } catch (const CLI::CallForAllHelp& e) {
    return written(app.exit(e), output);
  } catch (const CLI::CallForVersion& e) {
    return written(app.exit(e), output);
  } catch (const CLI::ParseError& e) {
    std::cerr << "catsuite: " << e.what() << "\nRun with --help for more information.\n";
    return 2;
  }
  if (folder != ".") {
    const cat::FileFacts f = cat::probePath(folder);
    if (f.kind != cat::FileKind::Folder) {
      std::cerr << "catsuite: -C " << folder << ": "
                << (f.kind == cat::FileKind::Missing && f.reason.empty() ? std::string("no such folder")
                    : f.reason.empty() ? cat::tool::kindText(f.kind) + ", not a folder"
                                       : "cannot be looked at: " + f.reason)
                << "\n";
      return 2;
    }
  }

  int code = 2;
  try {
    for (auto& [sub, command] : commands)
      if (*sub) code = command->run({folder, std::cout, std::cerr});
  } catch (const std::exception& e) {
    std::cout.flush();
    std::cerr << "catsuite: " << e.what() << "\n";
    code = 2;
  }
  return written(code, output);
}
