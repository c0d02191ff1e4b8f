// catsuite's subcommands: each defines its arguments and options on the command line and runs,
// in the working folder, to an exit status (0 success, 1 findings or names not done, 2 an error).
// The table lists them in the order --help shows them; each lives in a file of its own or of its
// close group (cmd_open, cmd_files, cmd_report, cmd_repair, cmd_edit, cmd_scan).
#pragma once

#include <CLI/CLI.hpp>
#include <memory>
#include <ostream>
#include <span>
#include <string>

namespace cat::tool {

// What a subcommand runs with.
struct Context {
  std::string folder;  // -C: the working folder
  std::ostream& out;
  std::ostream& err;
};

class Command {
 public:
  virtual ~Command() = default;
  // Its arguments and options, on its own part of the command line.
  virtual void define(CLI::App& app) = 0;
  virtual int run(const Context& c) = 0;
};

struct Subcommand {
  const char* name;
  const char* help;
  std::unique_ptr<Command> (*make)();
};

std::span<const Subcommand> subcommands();
// "open, map, maps, ..." for the lines that name them.
std::string subcommandNames();

std::unique_ptr<Command> makeOpen();
std::unique_ptr<Command> makeMap();
std::unique_ptr<Command> makeMaps();
std::unique_ptr<Command> makeCatalog();
std::unique_ptr<Command> makeCmdline();
std::unique_ptr<Command> makeDump();
std::unique_ptr<Command> makeCheck();
std::unique_ptr<Command> makeRepair();
std::unique_ptr<Command> makeAdd();
std::unique_ptr<Command> makeRemove();
std::unique_ptr<Command> makeScan();

}  // namespace cat::tool
