#pragma once
// The formula tree's way into the run dialogs of this library: "交易评测"
// opens the trade evaluation wizard on the chosen formula, and "新建" and
// "修改" on combined conditions edit through the combination editor. The
// program's composition root calls this once (see FormulaTreeHooks);
// loading the library fills nothing.
//
// Threads: the UI thread.

void RegisterFormulaTreeDialogs();
