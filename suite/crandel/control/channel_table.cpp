// The channel table of Crandel and its cell-type adjustments (channels.h):
// names, default limits and flags, minimum and maximum, reading-window
// decimals, and the instrument channel code and window row per cell type
// (LT-BULK, LT-FILM, LT-SSE, HT-BULK). The HT-BULK codes are stored as the
// 34970A's channel numbers below 100; the +100 rule makes them 101..120.
#include "suite/crandel/control/channels.h"

#include "suite/crandel/control/crandel_settings.h"
#include "suite/crandel/control/crandel_state.h"
#include "suite/crandel/control/stab_limits.h"

namespace crandel {

namespace {

// Keeps the built-in channel rows and turns them into the ChannelDefs the rest of the program
// reads. ConfigureChannels copies the rows through DefaultChannelTable, adapts names, flags and
// codes to the cell type, and has InstallCellChannels pick that type's column into Code and Row.
// Edits to CellCodes or CellRows therefore show in Code and Row only after an installation. The
// remaining functions answer which channels have a box and carry the active flag from a channel to
// its partner.
struct TableRow {
  const char* name;
  double limAbs;
  bool stab;
  double min, max;
  std::array<int, 4> codes, rows;
  int decimals;
};

constexpr int X = -1;  // no row in this cell type

// clang-format off
const TableRow Table[Reading_Channels] = {
  {"   Treg[K]", 1,      false, 0, 10000,         {21, 21, 21, 21}, {1, 1, 1, 1},    3},
  {"  Treg2[K]", 1,      false, 0, 10000,         {0, 0, 0, 0},     {X, X, X, X},    3},
  {"     OP[%]", 9,      false, 0, 100,           {25, 25, 25, 25}, {12, 12, 9, 16}, 2},
  {"   Tabs[K]", 0.05,   true,  0, 10000,         {22, 22, 23, 21}, {2, 2, 2, 2},    3},
  {"      H[T]", 0.0001, false, -4.6, 4.6,        {31, 31, 31, 0},  {3, 3, 3, X},    4},
  {"  Tdown[K]", 0.01,   true,  -10000, 10000,    {-2, -2, -2, 3},  {6, 6, 5, 5},    3},
  {"    Tup[K]", 0.01,   true,  -10000, 10000,    {-2, -2, -2, 4},  {5, 5, 4, 4},    3},
  {"  Theat[K]", 0.01,   false, -10000, 10000,    {-2, -2, -2, 1},  {4, 4, 6, 3},    3},
  {"  Tsink[K]", 0.01,   false, -10000, 10000,    {0, 0, 0, 2},     {X, X, X, 6},    3},
  {" nanoV[uV]", 0.01,   false, -1e6, 1e6,        {41, 41, 41, 0},  {8, 8, 7, X},    3},
  {" deltV[uV]", 1,      false, -1e6, 1e6,        {6, 6, 6, 13},    {7, 7, X, 9},    3},
  {" deltaT[K]", 0.02,   false, -10000, 10000,    {-1, -1, -1, -1}, {9, 9, 8, 12},   3},
  {" Seb[uV/K]", 1,      false, -1e6, 1e6,        {-1, -1, -1, -1}, {10, 10, 11, 13}, 3},
  {"   Vup[uV]", 1,      false, -1e6, 1e6,        {1, 1, 1, 0},     {X, X, X, X},    3},
  {" Vdown[uV]", 1,      false, -1e6, 1e6,        {2, 2, 2, 0},     {X, X, X, X},    3},
  {" Vheat[uV]", 1,      false, -1e6, 1e6,        {4, 4, 4, 0},     {X, X, X, X},    3},
  {" Vsink[uV]", 1,      false, -1e6, 1e6,        {0, 0, 0, 0},     {X, X, X, X},    3},
  {"  Vabs[uV]", 1,      false, -1e6, 1e6,        {0, 0, 0, 0},     {X, X, X, X},    3},
  {"    V1[uV]", 1,      false, -1e6, 1e6,        {0, 0, 0, 11},    {X, X, X, 7},    3},
  {"    V2[uV]", 1,      false, -1e6, 1e6,        {0, 0, 0, 12},    {X, X, X, 8},    3},
  {"    V3[uV]", 1,      false, -1e6, 1e6,        {0, 0, 0, 0},     {X, X, X, X},    3},
  {"    V4[uV]", 1,      false, -1e6, 1e6,        {0, 0, 0, 14},    {X, X, X, 10},   3},
  {"Seb2[uV/K]", 1,      false, -1e6, 1e6,        {0, 0, 0, -1},    {X, X, X, 14},   3},
  {"  Vsum[uV]", 1,      false, -1e6, 1e6,        {0, 0, 0, -1},    {X, X, X, 11},   3},
  {"  TSamp[K]", 1,      false, 0, 10000,         {-1, -1, -1, -1}, {11, 11, 10, 15}, 3},
};
// clang-format on

// Rows 25..28: the graph-only quantities (special sources of the graphs).
const char* const Graph_Only_Names[4] = {"MeasMult", "MeasNano", "TM600_T2", "TM600_T1"};

}  // namespace

// LimRel, LimTabs and LimN are not in the rows and keep the defaults of ChannelDef: 0, 0 and 10.
std::array<ChannelDef, Channel_Rows> DefaultChannelTable() {
  std::array<ChannelDef, Channel_Rows> t;
  for (int c = 0; c < Reading_Channels; ++c) {
    const TableRow& r = Table[c];
    ChannelDef& d = t[static_cast<size_t>(c)];
    d.Name = r.name;
    d.LimAbs = r.limAbs;
    d.Stab = r.stab;
    d.Min = r.min;
    d.Max = r.max;
    d.Decimals = r.decimals;
    for (size_t k = 0; k < 4; ++k) {
      // The rows hold four columns from index 0, while cell types count from 1, so column k goes
      // to index k + 1 and index 0 keeps its default.
      d.CellCodes[k + 1] = r.codes[k];
      d.CellRows[k + 1] = r.rows[k];
    }
  }
  // These entries get only a name; code 0 and row -1 keep them unread and out of the reading
  // window.
  for (int c = 25; c < 29; ++c) t[static_cast<size_t>(c)].Name = Graph_Only_Names[c - 25];
  return t;
}

std::array<int, Reading_Channels> SseVariantCodes(int variant) {
  // Both stored variant rows equal the LT-SSE column.
  (void)variant;
  std::array<int, Reading_Channels> codes{};
  for (int c = 0; c < Reading_Channels; ++c) codes[static_cast<size_t>(c)] = Table[c].codes[2];
  return codes;
}

void InstallCellChannels(int cellType) {
  // A cell type outside 1..4 falls back to type 1 instead of indexing past the arrays.
  const size_t cell = static_cast<size_t>(cellType >= 1 && cellType <= 4 ? cellType : 1);
  for (ChannelDef& d : ChannelDefs) {
    d.Code = d.CellCodes[cell];
    d.Row = d.CellRows[cell];
  }
}

// Changes CellRows only: Row follows with the next InstallCellChannels, and ConfigureChannels
// brings the removed row back because it rebuilds the table. Taking Tdown (row 5) out of LT-SSE
// moves Theat from 6 to 5 and nanoV from 7 to 6, while Tup stays at 4.
void RemoveStabLine(int cellType, int channel) {
  if (cellType < 1 || cellType > 4 || channel < 0 || channel >= Channel_Rows) return;
  const size_t cell = static_cast<size_t>(cellType);
  const int row = ChannelDefs[static_cast<size_t>(channel)].CellRows[cell];
  // A channel without a row leaves no gap to close; going on would move up every row of the cell
  // type.
  if (row < 1) return;
  ChannelDefs[static_cast<size_t>(channel)].CellRows[cell] = -1;
  for (ChannelDef& d : ChannelDefs)
    if (d.CellRows[cell] > row) --d.CellRows[cell];
}

// A true answer is no promise of a visible box; SetChannelBox also asks for a row.
bool ChannelHasBox(int channel) {
  switch (channel) {
    case Ch_OP: case Ch_DeltaT: case Ch_Seb: case Ch_Vabs: case Ch_Seb2: case Ch_Vsum: case Ch_TSamp: return false;
    default: return channel >= 0 && channel < Reading_Channels;
  }
}

void ConfigureChannels(const CrandelState& state) {
  // Starting from the built table drops the changes of an earlier cell type, such as renamed
  // channels or codes already raised by 100.
  ChannelDefs = DefaultChannelTable();
  if (state.CellType == Cell_LT_SSE) {
    ChannelDefs[Ch_Tdown].Name = "   TdnA[K]";
    ChannelDefs[Ch_Theat].Name = "   TdnB[K]";
    ChannelDefs[Ch_Tup].Name = "    Tup[K]";
    ChannelDefs[Ch_TSamp].Name = " dTdnAB[K]";
    for (int c : {Ch_Tdown, Ch_Tup, Ch_Theat, Ch_NanoV}) ChannelDefs[static_cast<size_t>(c)].Stab = true;
    if (state.SseCellVariant == 2 || state.SseCellVariant == 3) {
      const auto codes = SseVariantCodes(state.SseCellVariant);
      for (int c = 0; c < Reading_Channels; ++c)
        ChannelDefs[static_cast<size_t>(c)].CellCodes[Cell_LT_SSE] = codes[static_cast<size_t>(c)];
    }
  }
  if (state.CellType == Cell_LT_Bulk || state.CellType == Cell_LT_Film) ChannelDefs[Ch_NanoV].Stab = false;
  if (state.CellType == Cell_HT_Bulk) {
    for (ChannelDef& d : ChannelDefs) {
      int& code = d.CellCodes[Cell_HT_Bulk];
      // Only scanner codes are raised: Tdown goes from 3 to 103, while Tabs with the controller
      // code 21 and the codes 0, -1 and -2 stay.
      if (code >= 1 && code <= 20) code += 100;
    }
  }
  // Has to follow the adjustments above, since it copies CellCodes into Code; installed earlier,
  // HT-BULK would keep the codes below 100.
  InstallCellChannels(state.CellType);
  // Returns the cycle limits, the weights and the random generator to their defaults, so values
  // set before this call are lost.
  ChannelStats.reset();
  for (ChannelReading& r : Readings) r = ChannelReading{};
  StabLimits.LastStabilitySet = 1;
  StabLimits.ActiveStabilitySet = 0;
  // Comes last so that the stability sets receive the names, flags and codes of the finished
  // table.
  CopyChannelsToStabilitySets();
}

int LowerTemperatureChannel() { return Program_State.CellType == Cell_LT_SSE ? Ch_Tsink : Ch_Tdown; }

// Returning the channel itself means there is no partner voltage; LinkChannelActive relies on that
// to tell the cases apart.
int VoltageChannelOf(int channel) {
  switch (channel) {
    case Ch_Tup: return Ch_Vup;
    case Ch_Tdown: return Ch_Vdown;
    case Ch_Theat: return Ch_Vheat;
    case Ch_Tsink: return Ch_Vsink;
    default: return channel;
  }
}

// Uses the installed Code, so the cell has to be configured first. In LT-BULK Tdown has code -2
// and Vdown becomes active with it; in HT-BULK its code is 103 and Vdown is switched off.
int LinkChannelActive(int c) {
  const int v = VoltageChannelOf(c);
  auto& r = Readings;
  if (v != c) {
    // A temperature computed from its thermocouple voltage takes the voltage
    // channel along; one read directly leaves the voltage channel unread.
    r[static_cast<size_t>(v)].Active = ChannelDefs[static_cast<size_t>(c)].Code < 0 && r[static_cast<size_t>(c)].Active;
    return v;
  }
  // OP has no check box of its own, so it follows Treg. Any other channel is its own partner and
  // no flag changes.
  const int p = c == Ch_Treg ? Ch_OP : c;
  if (p != c) r[static_cast<size_t>(p)].Active = r[static_cast<size_t>(c)].Active;
  return p;
}

}  // namespace crandel
