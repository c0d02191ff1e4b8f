// The names that catsuite open puts into the suite's files, checked against what catmnt makes of
// them: the width of each field, and for the files that catmnt opens its file name rules (a
// name must begin with a digit, a letter or a backslash; any other character than a digit, a
// letter, a full stop or a backslash becomes a blank, and a blank ends the name).
#pragma once

#include <string>
#include <vector>

#include "suitefiles.h"

namespace cat::suite {

// What is wrong with one argument, naming it (for example "--master 'C:\X': ..."); empty when
// catmnt reads it as given. words: the field's width; opened: catmnt opens a file of that name;
// runOn: the field that follows, into which a name that fills its field runs on.
std::string nameProblem(const std::string& argument, const std::string& value, size_t words, bool opened,
                        const std::string& runOn = "");

// Why catmnt makes the file name `name` of the text `value`, which it does not keep as it is (a
// drive letter's colon, a blank, a character it turns into a blank).
std::string changeReason(const std::string& value, const std::string& name);

// Every problem with the names of an open command, in the order of its arguments.
std::vector<std::string> openProblems(const ProjectSettings& spec, const OpenOptions& opts);

}  // namespace cat::suite
