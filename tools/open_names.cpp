// Name checks of catsuite open.
#include "open_names.h"

#include <algorithm>

#include "files/opnfil.h"
#include "text/word.h"

namespace cat::suite {

namespace {

std::string quoted(const std::string& s) { return "'" + s + "'"; }

// The file name that catmnt opens for the field (with the field after it, as OPNFIL reads 25
// words), without the blanks after it.
std::string openedName(const std::string& value, size_t words, const std::string& runOn) {
  // Both fields lie in one buffer, since a value of exactly `words` characters leaves no blank to
  // end the name, which then goes on into runOn.
  std::vector<Word> field(words + words, 0);
  setText(std::span<Word>(field.data(), words), value);
  setText(std::span<Word>(field.data() + words, words), runOn);
  std::string name = MKFNAM(field);
  // For a name of blanks alone find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
  // name is erased; nameProblem tests for that empty result.
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}

}  // namespace

// The width is checked for every field, the rest only for a name that catmnt opens. The order
// matters: a value too long for its field never reaches openedName, and an empty one is returned
// before value[0] is read.
std::string nameProblem(const std::string& argument, const std::string& value, size_t words, bool opened,
                        const std::string& runOn) {
  const std::string what = argument + " " + quoted(value) + ": ";
  // A value that just fills its field passes: 25 characters in a field of 25 are fine, 26 are
  // reported with the first 25.
  if (value.size() > words)
    return what + "longer than its field of " + std::to_string(words) + " characters: catmnt would read " +
           quoted(value.substr(0, words));
  if (!opened) return "";
  if (value.empty()) return argument + ": empty, and catmnt opens no file of an empty name";
  const std::string name = openedName(value, words, runOn);
  const unsigned char first = static_cast<unsigned char>(value[0]);
  // One comparison does for the rule on first characters: in ASCII the blank and the full stop lie
  // below '0', while digits, letters and the backslash do not. The message looks at value instead,
  // because in name the character may have become a blank already.
  if (name.empty() || static_cast<unsigned char>(name[0]) < '0') {
    if (first == '.') return what + "begins with a full stop, and catmnt refuses such a name (it opens no path upward)";
    if (first == ' ') return what + "begins with a blank, and catmnt refuses such a name";
    return what + "begins with " + quoted(value.substr(0, 1)) +
           ", which catmnt does not keep in a file name, so it refuses the name";
  }
  if (name == value) return "";
  // The name can only be longer than the value by what it took from runOn: "ABCDEFGH.DAT" in a
  // field of 12 with "X" after it gives "ABCDEFGH.DATX".
  if (name.size() > value.size() && name.compare(0, value.size(), value) == 0)
    return what + "fills its field of " + std::to_string(words) +
           " characters and runs on into the field after it: catmnt would open " + quoted(name);
  return what + "catmnt would open " + quoted(name) + " (" + changeReason(value, name) + ")";
}

// The first reason that fits wins. The colon comes first because it too becomes a blank, and would
// otherwise get the general text at the end.
std::string changeReason(const std::string& value, const std::string& name) {
  if (value.find(':') != std::string::npos)
    return "a drive letter's colon becomes a blank: catmnt names no drive, a path beginning with a backslash starts "
           "at the root of the current drive";
  // The name stopped at a blank that the value itself holds: "MY FILE" gives "MY", and value[2] is
  // ' '. For "A-B" the name is "A" but value[1] is '-', so the last reason is given.
  if (name.size() < value.size() && value[name.size()] == ' ') return "a blank ends the name";
  return "each character other than a digit, a letter, a full stop or a backslash becomes a blank";
}

std::vector<std::string> openProblems(const ProjectSettings& spec, const OpenOptions& opts) {
  std::vector<std::string> out;
  auto add = [&out](const std::string& p) {
    // An empty text means no problem, and the same text is kept once, at its first place.
    if (!p.empty() && std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
  };
  const std::string project = nameProblem("project", spec.project, 25, true);
  add(project);
  if (!spec.master.empty()) add(nameProblem("--master", spec.master, 25, true));
  add(nameProblem("--dir", spec.dir, 8, false));
  const std::string aux = auxNameOf(spec);
  if (!spec.aux.empty()) {
    // A fault in the project's name would mostly show again in the name made from it, so that one
    // is checked only when the project's has none.
    add(nameProblem("--aux", aux, 12, true, spec.aux2));
  } else if (project.empty()) {
    // The name made from the project's, when the project's itself is fine.
    const std::string p = nameProblem("--aux", aux, 12, true, spec.aux2);
    // substr(6) cuts the leading "--aux " off the message, as the user gave no such argument.
    if (!p.empty())
      add("the auxiliary file name made from the project's, " + p.substr(6) + "; give one with --aux");
  }
  add(nameProblem("--aux2", spec.aux2, 12, false));
  if (!opts.stateFile) return out;
  if (spec.stateProject) add(nameProblem("--state-project", *spec.stateProject, 25, true));
  if (spec.stateMaster && !spec.stateMaster->empty()) add(nameProblem("--state-master", *spec.stateMaster, 25, true));
  if (spec.stateDir) add(nameProblem("--state-dir", *spec.stateDir, 8, false));
  // Without a second name of its own the state takes the project's, and this is the field that a
  // full auxiliary name runs on into.
  const std::string stateAux2 = spec.stateAux2.value_or(spec.aux2);
  // A --state-aux2 alone is reason enough to check the auxiliary name again: the name is the same,
  // but what follows its field is not.
  if (spec.stateAux || spec.stateAux2)
    add(nameProblem(spec.stateAux ? "--state-aux" : "--aux", spec.stateAux.value_or(aux), 12, true, stateAux2));
  if (spec.stateAux2) add(nameProblem("--state-aux2", *spec.stateAux2, 12, false));
  return out;
}

}  // namespace cat::suite
