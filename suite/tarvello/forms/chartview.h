// The chart of Tarvello's main window as a view of the slot store: the 154
// series are created once with the kinds and settings of the start-up, and
// Sync copies what changed in the store into them, one redraw per batch.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include <QColor>
#include <QPoint>

#include "suite/tarvello/slots.h"
#include "suite/ui/chart.h"

namespace morvelan::tarvello::forms {

// Creators of the series kinds (each adds one series at the end of the
// chart's list and returns its index).
int VytvorSeriesX(ui::TChart& chart, ui::TColor color);
int VytvorSeriesP(ui::TChart& chart, ui::TColor color);
int VytvorSeriesPoint(ui::TChart& chart, ui::TColor color);
int VytvorSeriesLine(ui::TChart& chart, ui::TColor color);
int VytvorSeriesHistogram(ui::TChart& chart, ui::TColor color);
int VytvorSeriesPravaOsa(ui::TChart& chart);

// The chart holds the 154 slot series, then the histogram's limit lines.
constexpr int FirstLimitSeries = SeriesCount;
constexpr int ChartSeriesCount = SeriesCount + HistogramLimitCount;
// The limit lines' colours: M in the histogram's own colour, the noise
// limits M +- 1.9 d green, the half-width limits M +- d blue.
constexpr ui::TColor HistogramColor = ui::clRed;
constexpr std::array<ui::TColor, HistogramLimitCount> HistogramLimitColors = {HistogramColor, ui::clGreen, ui::clGreen,
                                                                             ui::clBlue, ui::clBlue};

// The default colour of a slot while no palette fills TarvelloOps.SlotColor.
constexpr ui::TColor DefaultSlotColor = 0x800000;  // navy

class ChartView {
public:
  explicit ChartView(ui::TChart* chart) : chart_(chart) {}
  // Creates the 154 series and the limit lines (the chart must hold none) and sets the store's
  // kinds and colours to match.
  void InicGraf();
  // Makes the 154 series and the limit lines anew in the store's kinds, colours and order.
  void CreateSeries();
  // Copies every changed series of the store and the flags and style of
  // all of them into the chart, then schedules one redraw.
  void Sync();
  // Copies the zoom state (Tarvello.Zoom) into the four axes: ranges,
  // logarithmic scales, the percent axis' visibility and the bottom and
  // top axes' label increment for four label heights.
  void ApplyZoom();
  ui::TChart* Chart() const { return chart_; }

  // Lines drawn on the chart's overlay layer above the series (the cross
  // hair and its wavelength marks); a full redraw or a zoom empties them.
  struct OverlayLine {
    QPoint From, To;
    QColor Color;
    Qt::PenStyle Style = Qt::SolidLine;
  };
  std::vector<OverlayLine> Overlay;
  // Empties the overlay and replots it alone.
  void ClearOverlay();

private:
  ui::TChart* chart_;
  std::vector<uint64_t> revisions_;
};

}  // namespace morvelan::tarvello::forms
