// Diffractograms built out of stored ones and the order of the stored ones:
// the linear combination y1 + k y2, observed minus calculated, the merge of
// two measured ranges, sums, the successive intensity offsets that stack
// diffractograms, moving slots up, down, last or into reverse order, and
// the group changes of the list-of-files window.
#pragma once
#include <vector>

namespace morvelan::tarvello {

// Finishes WorkXrd after n points were filled: count, first and last x,
// the step (0 when not constant within 2e-8), group 0, no file name.
void SetWorkRange(int n);
// y1 + k y2 over the common points (within 2e-8) of two slots; titleMode 1
// appends "; %s+%5.4f*%s"; newSlot 0 stores the result in slot1's place,
// 1 in a new slot. The result's slot, or -1.
int LinearCombination(int slot1, int slot2, int titleMode, int newSlot, double k);
// The difference of a group leader and its first calculated member, placed
// after the group's last member and joined to the group; its slot or -1.
int ObsMinusCalc(int leader);
// Slot2's points (all, or those inside the chart's x range) merged into
// slot1, scaled by the step-time ratio; slot2 wins at common points.
void MergeXrd(int slot1, int slot2, bool zoomOnly);
// The sum of list[firstPos..lastPos] (positions from 1); its slot or -1.
int SumXrdList(int firstPos, int lastPos, const std::vector<int>& list);
void SumXrdRange(int firstPos, int lastPos);
void SumAllXrd();
// Offsets that stack the observed diffractograms: a constant step, or
// (step 0) each one's minimum on the previous one's raised maximum.
void SuccessiveAdd(double step);
void AskSuccessiveAdd();
void SuccessiveAddTemperature(double factor);
void AskSuccessiveAddTemperature();
void NormShiftAll();
// The next observed slot outside the slot's group below (direction > 0,
// "Up") or above (direction < 0, "Down"); -1 when none.
int NeighbourObsXrd(int slot, int direction);
// The slot's new number, or -1 when it could not move.
int MoveXrdPosition(int slot, int direction);
bool MoveXrdUpDown(int slot, int direction);
void MoveXrdLast(int slot);
void ReverseXrdOrder();
// other <= 0 ungroups the slot; otherwise the slot joins other's group (a
// new one led by other when it has none) as a calculated member.
void SetXrdGroup(int slot, int other);

}  // namespace morvelan::tarvello
