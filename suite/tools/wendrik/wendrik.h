// The line lister: from every file "*.<extension>" of a folder, the line
// with a given number (1..1000) or the first line containing a text
// (letter case ignored), listed by lower-case file name into
// "List<tag><extension>.asc" beside them.
#pragma once
#include <ostream>
#include <string>
#include <vector>

namespace wendrik {

constexpr int MaxFiles = 10000;
constexpr int MaxLine = 1000;

struct Request {
  std::string extension;
  int line = 1;  // -1 in text mode
  bool textMode = false;
  std::string search;
  bool waitAtEnd = true;
};

// The arguments after the program name; the first is the extension.
Request ParseArguments(const std::vector<std::string>& args);
// "List<tag><extension>.asc" without the characters a file name must not
// hold, blanks made "_"; the tag is the search text or the line number.
std::string ListFileName(const Request& r);

struct Entry {
  std::string key;   // the name in lower case
  std::string name;  // without the extension
  std::string text;  // the listed line
  int fill = 0;      // blanks up to the longest name
};

// The whole run on a folder, console texts to `out`: 0 when the list was
// written; 1 without an extension, 2 for more than 10000 files, else the
// I/O error of a file that could not be read or of the list file. The
// request (with its wait flag) is returned in `request`.
int ListLines(const std::vector<std::string>& args, const std::string& folder, std::ostream& out, Request& request);

}  // namespace wendrik
