// PATTERN_ARRAYS: the thirty run-time arrays whose last index is the pattern
// and that change size with the pattern count, in allocation order. WGHT,
// Mhv, Code_ph and Aux_Arr are sized by the pattern count or the maximum of
// 80 patterns but are not members.
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "engine/run/store_registry.h"

namespace brovenix {

constexpr std::array<std::string_view, 30> Pattern_Array_Names = {
    "SPEC_REF", "IREFS", "extraSXinfo", "MLT",   "ICOD",  "IHKL", "FF",   "FHASEN", "HALFL", "HALFG",
    "GAM",      "GGI",   "CCI",         "ALFI",  "BETI",  "SL_I", "DL_I", "ASFA",   "BSFA",  "FOBS",
    "SIGM",     "CORR",  "REFS",        "TXV",   "Y",     "VAR",  "YC",   "BK",     "KR",    "IWW"};

// The registry entries of the thirty arrays, in the order above.
std::vector<const Store_Field*> PATTERN_ARRAYS();

}  // namespace brovenix
