#pragma once
// Connects the compiler and the interpreter to the process-wide formula tree:
// a reference to another formula in a source is looked up there by name.
// Lives apart from the store library because it needs the compiler's hook.

namespace quantcore {

// Installs the tree's lookup as the compiler's formula lookup. Idempotent;
// the hosts call it once at start-up, the executer when it is created.
void installFormulaTreeLookup();

}  // namespace quantcore
