// Whether standard error is a terminal, for tools that show progress there only then.
#pragma once

namespace cat {

bool stderrIsTerminal();

}  // namespace cat
