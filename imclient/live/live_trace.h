#pragma once
// The live-room classes' debug traces: "*****<operation>\n" under the class
// name in the chat library's debug log, at information level.
//
// Threads: UI thread only.

void LiveTrace(const char* className, const char* operation);
