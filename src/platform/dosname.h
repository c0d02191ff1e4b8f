// DOS names on the host disk: backslashes as separators, each component matched ignoring case,
// and names that DOS would have cut to 8.3 found under their cut form.
#pragma once

#include <string>

namespace cat {

// The 8.3 form of one path component: the part before the last full stop cut to 8 characters,
// the extension cut to 3. Returns the component unchanged when it already fits.
std::string cut83(const std::string& component);

// Maps a DOS name to a host path below root (root is used for relative names). Each component is
// looked for in its parent folder: the exact name wins; else the host names equal to it ignoring
// case, the smallest in byte order first; else its 8.3 form, looked for the same way; else the
// component and the rest of the path are kept as given.
std::string resolveDosPath(const std::string& root, const std::string& name);

}  // namespace cat
