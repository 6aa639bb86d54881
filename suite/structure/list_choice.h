// The list choice of the structure units: a caption, a list of texts and the
// preselected entry, answered with the 1-based chosen entry or 0 (Cancel).
// The structure program's list-selection dialog installs the hook; console
// programs have none and ask through the prompter's input box instead.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace morvelan {

using ListChoiceHook =
    std::function<int(const std::string& caption, const std::vector<std::string>& items, int selected)>;
// Empty until a list-selection dialog is created (tests install their own).
inline ListChoiceHook ListChoice;

// True when a list choice can be shown: the dialog exists (ListDlgReady of
// the control-file unit) and its hook is installed.
bool ListChoiceReady();

// The phase choice of the engine's files: the list through the hook when it
// is ready (the first entry preselected), otherwise the input box with the
// prompt "Phase Number (1-<count>)" and the default "1". 0 for Cancel or an
// answer that is no number.
int ChoosePhaseFromList(const std::string& caption, const std::vector<std::string>& items);

}  // namespace morvelan
