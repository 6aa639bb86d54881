// The parser's stem tables: the name stems of pattern slots (Table P), atom
// slots (Table A) and phase-in-pattern slots (Table H), each with the slot it
// names. A numbered family ("Bck_", "FF", "Shf", "PO_MDol_", ...) is listed
// once with the slot of its first member; the parser reads the number.
#include "engine/input/parameter_names.h"

namespace brovenix {

// Stems that share a slot are alternative names for it, such as SyCos and Dtt1 for slot 2. Slot 14
// marks the numbered family for the parser, which adds the number read before "_pat", so
// "Bck_3_pat1" gives 14 + 3 = 17; another stem listed with 14 would be read the same way. Keep the
// array size equal to the entries: a spare one has an empty stem, which matches the start of every
// name, so an unknown name would no longer fail.
const std::array<Param_Stem, 17> Pattern_Stems = {{
    {"Zero", 1}, {"SyCos", 2}, {"Dtt1", 2}, {"SySin", 3}, {"Dtt2", 3}, {"Ztherm", 4}, {"Dtt1t", 5},
    {"Dtt2t", 6}, {"Xcross", 7}, {"Wcross", 8}, {"Lambda", 9}, {"TOF_2Theta", 9}, {"P0_mabs", 10},
    {"Cp_mabs", 11}, {"Tau_mabs", 12}, {"Lambda_rat", 13}, {"Bck_", 14}
}};

// The closing underscore belongs to the stem because the atom label is taken from right after it:
// "Biso_Fe1_ph2" leaves "Fe1" to compare with the phase's labels. "FF" has none since its number
// comes first; slot 19 makes the parser compute 18 + n, so "FF3_" gives 21, and the label starts
// after the next underscore.
const std::array<Param_Stem, 48> Atom_Stems = {{
    {"X_", 1}, {"Y_", 2}, {"Z_", 3}, {"Biso_", 4}, {"Occ_", 5}, {"C1_", 6}, {"Rx_", 6}, {"Rmom_", 6},
    {"Mr_", 6}, {"C2_", 7}, {"Ry_", 7}, {"RPhi_", 7}, {"ThRGB_", 7}, {"Mi_", 7}, {"C3_", 8}, {"Rz_", 8},
    {"RThet_", 8}, {"PhRGB_", 8}, {"HChi_", 8}, {"C4_", 9}, {"Ix_", 9}, {"Imon_", 9}, {"Dm_In_", 9},
    {"HPhi_", 9}, {"C5_", 10}, {"Iy_", 10}, {"IPhi_", 10}, {"TheIn_", 10}, {"HThet_", 10}, {"C6_", 11},
    {"Iz_", 11}, {"IThet_", 11}, {"PhiIn_", 11}, {"Mphas_", 12}, {"X_RGB_", 12}, {"C7_", 13}, {"bet11_", 13},
    {"Y_RGB_", 13}, {"C8_", 14}, {"bet22_", 14}, {"Z_RGB_", 14}, {"C9_", 15}, {"bet33_", 15}, {"ChRGB_", 15},
    {"bet12_", 16}, {"bet13_", 17}, {"bet23_", 18}, {"FF", 19}
}};

// These stems count only at the start of a name. For the Shf, D2_Shf, D4_Shf and PO_ families the
// parser recognises the exact spelling and computes the slot in phase_family_slot, so "PO_Frac_3"
// gives 84 + 6 = 90; change both together. The _ref slots are not used by the parser, but the
// entries matter: without "Shft_ref" such a name would match "Shf" and fail on its number. Scale
// slots jump from 5 to 12, then 20, and skip 35, in step with the Dom_x list there.
const std::array<Param_Stem, 133> Phase_Stems = {{
    {"Scale1", 1}, {"Scale", 1}, {"Scale2", 2}, {"Bover", 2}, {"Scale3", 3}, {"Sig-2", 3}, {"U-left", 3},
    {"U-cagl", 3}, {"Scale4", 4}, {"Sig-1", 4}, {"V-left", 4}, {"V-cagl", 4}, {"Scale5", 5}, {"Sig-0", 5},
    {"W-left", 5}, {"W-cagl", 5}, {"Cell_A", 6}, {"Cell_B", 7}, {"Cell_C", 8}, {"Cell_D", 9}, {"Cell_E", 10},
    {"Cell_F", 11}, {"Scale6", 12}, {"Or1", 12}, {"Ext1", 13}, {"Or2", 13}, {"Ext2", 14}, {"Alpha0", 14},
    {"Asym1", 14}, {"Ext3", 15}, {"Sig-Q", 15}, {"X-left", 15}, {"X-tan", 15}, {"Ext4", 16}, {"G-Str", 16},
    {"Y-left", 16}, {"Y-cos", 16}, {"Ext5", 17}, {"ExtTOF", 17}, {"EtaPV", 17}, {"MPears", 17}, {"Ext6", 18},
    {"Strain1", 18}, {"Ext7", 19}, {"Strain2", 19}, {"Strain3", 20}, {"Strain4", 21}, {"Strain5", 22},
    {"Strain6", 23}, {"Strain7", 24}, {"Strain8", 25}, {"Strain9", 26}, {"Strain10", 27}, {"Strain11", 28},
    {"Strain12", 29}, {"Strain13", 30}, {"Strain14", 31}, {"Strain15", 32}, {"LorStr", 33}, {"Z1", 34},
    {"G-Size", 34}, {"Beta0", 35}, {"Asym2", 35}, {"Alpha1", 36}, {"Asym3", 36}, {"Beta1", 37},
    {"Asym4", 37}, {"Shift1", 38}, {"Shift2", 39}, {"Shift3", 40}, {"TOF_Abs1", 41}, {"SL_asym", 41},
    {"Shp1", 41}, {"TOF_Abs2", 42}, {"DL_asym", 42}, {"Shp2", 42}, {"U-Lam2", 43}, {"V-Lam2", 44},
    {"W-Lam2", 45}, {"Gam-2", 46}, {"U-Rght", 46}, {"Gam-1", 47}, {"V-Rght", 47}, {"Gam-0", 48},
    {"W-Rght", 48}, {"LStr", 49}, {"EtaRght0", 49}, {"LSiz", 50}, {"X-Rght", 50}, {"Z0", 51}, {"L-Size", 51},
    {"Size1", 51}, {"Size2", 52}, {"Size3", 53}, {"Size4", 54}, {"Size5", 55}, {"Size6", 56}, {"Size7", 57},
    {"Size8", 58}, {"Size9", 59}, {"Alph0t", 60}, {"Beta0t", 61}, {"Alph1t", 62}, {"Beta1t", 63},
    {"D2_Shf", 64}, {"D4_Shf", 70}, {"Shf", 64}, {"PO_MDol_", 85}, {"PO_Frac_", 86}, {"phZero", 95},
    {"phSyCos", 96}, {"phSySin", 97}, {"DHG2_ref", 98}, {"DHLo_ref", 99}, {"Shft_ref", 100}, {"Scale7", 20},
    {"Scale8", 21}, {"Scale9", 22}, {"Scale10", 23}, {"Scale11", 24}, {"Scale12", 25}, {"Scale13", 26},
    {"Scale14", 27}, {"Scale15", 28}, {"Scale16", 29}, {"Scale17", 30}, {"Scale18", 31}, {"Scale19", 32},
    {"Scale20", 33}, {"Scale21", 34}, {"Scale22", 36}, {"Scale23", 37}, {"Scale24", 38}
}};

}  // namespace brovenix
