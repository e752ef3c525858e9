#pragma once

#include <QString>

// The screenshot tools' common steps: a look at the whole screen under Xvfb, saved as a PNG.
namespace screenshot {

// Lets the windows settle, then saves the whole screen to `file`; says on stderr, as `tool`,
// when it cannot.
bool save(const QString &file, const char *tool);

// The tool's one argument, the prefix of the files it saves; "" after saying how to call it.
QString prefixArgument(const char *tool);

} // namespace screenshot
