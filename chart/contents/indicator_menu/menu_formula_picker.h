#pragma once
// The formula picker of the formula dialogs, set to technical indicators
// drawn in their own pane; shown modally. Null when cancelled or closed
// without a choice.
//
// Threads: UI thread only.

class CFormula;

CFormula* kmenu_PickSubChartFormula();
