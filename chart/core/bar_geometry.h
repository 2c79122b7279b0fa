#pragma once
// Where bars stand: the pitch of pixels / bars split into an odd-width body
// and a gap, shared by the K-line, indicator and time axes.

// body + gap = pixels / n, where n = bars (+2 when add_two: the data shows its
// newest bar and leaves two empty slots at the right). The integer part of
// the body is made odd wherever a pixel can move between body and gap.
// REQUIRES: bars (+2) > 0.
void calc_BarWidth(bool add_two, float& body, int& gap, int pixels, int bars);

// Centre column of bar k of the shown range, as the time axis places it.
float bar_CenterX(int left, float body, int gap, int k);
