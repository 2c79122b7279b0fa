#pragma once
// The formula dialogs the K-line chart opens on an indicator: "调整指标参数"
// (the parameter panel) and "修改当前指标公式" (the formula editor). Loading
// the chart library registers them with the K-line blocks; both are modal.
//
// Threads: UI thread only.

class CFormulaDialogBase;

// The chart's formula dialog shown now, null when none is open.
CFormulaDialogBase* chart_FormulaDialog();
