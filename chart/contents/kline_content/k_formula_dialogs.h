#pragma once
// The formula dialogs the K-line chart opens on an indicator: "调整指标参数"
// (the parameter panel) and "修改当前指标公式" (the formula editor), with the
// usage note and the common formulas; both are modal.
//
// Threads: UI thread only.

class CFormulaDialogBase;

// The chart's formula dialog shown now, null when none is open.
CFormulaDialogBase* chart_FormulaDialog();

// Registers the dialogs with the K-line blocks (see KlineBlockHooks).
void register_ChartFormulaDialogs();
