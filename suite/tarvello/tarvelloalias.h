// Card aliases: the alias file "Tarvello.ali" in the program folder (first
// word the alias, second the card number, the rest ignored) and the alias
// list that the alias dialog shows ("alias", a tab, the card text; sorted).
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace morvelan::tarvello {

constexpr int MaxAliasLength = 40;

struct AliasListType {
  std::vector<std::string> Lines;  // sorted, as the list box keeps them
  int TabStop = 0;
  void Add(const std::string& line);
  void reset() { *this = AliasListType(); }
};
inline AliasListType AliasList;

// The alias dialog: the window code fills it with a list box over
// AliasList; answers the selected lines on OK (empty: cancelled).
inline std::function<std::vector<std::string>()> ShowAliasDialog;

void LoadAliases(double fontSize = 8);
std::string FindAliasCard(const std::string& alias);
bool IsAliasText(const std::string& text);
std::string AliasOfLine(const std::string& line);
std::string AliasCardOfLine(const std::string& line);

}  // namespace morvelan::tarvello
