// The reading-graphs window TFormGrafy (caption "GRAPHS"): six time graphs
// of chosen channel-table rows with their choice boxes, and the tool bar:
// Save, OFF/ON, Points, Clear!, Set, Ini, ResetXY, ManX and Paus.
#pragma once

#include <QComboBox>
#include <QPushButton>
#include <array>
#include <string>

#include "suite/ui/chart.h"
#include "suite/ui/forms.h"

namespace crandel {

class TFormGrafy : public ui::TForm {
  Q_OBJECT
 public:
  explicit TFormGrafy(QWidget* parent = nullptr);

  ui::TChart* Graph(int graph) const { return graphs_[static_cast<size_t>(graph)]; }  // 1..6
  QComboBox* Choice(int graph) const { return choices_[static_cast<size_t>(graph)]; }

  void SetupGraphChart(int graph, int row);
  void SelectGraphQuantity(int graph, int row);
  void ApplyGraphPoints();
  void ClearGraphs();
  bool GraphsEmpty() const;
  void ResetGraphAxes(int graph);
  // The graph data file's lines (without line ends).
  std::vector<std::string> GraphsDataLines() const;
  bool SaveGraphsData();
  // " ManX " with an answer; false when nothing changed.
  bool ManualXRange(const std::string& answer);
  void ShowFill(bool on);

  bool GraphPoints = false;
  QPushButton *tbSave, *tbFill, *tbPoints, *tbClear, *tbSet, *tbIni, *tbResetXY, *tbManX, *tbPaus;

 private:
  std::array<ui::TChart*, 7> graphs_{};
  std::array<QComboBox*, 7> choices_{};
  bool filling_ = false;
};

}  // namespace crandel
