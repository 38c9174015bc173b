#pragma once
// The company and product names and the version of the running program, as the window's caption,
// data folder and help address need them.

#include <QString>

namespace ostrel::app {

struct TProgramIdentity {
  QString CompanyName;
  QString ProductName;
  int MajorVersion = 0;
  int MinorVersion = 0;
};

// Reads the version data embedded in the running program file (ostrel_embed_version_data). Throws
// when the file carries none.
TProgramIdentity ReadProgramIdentity();

}  // namespace ostrel::app
