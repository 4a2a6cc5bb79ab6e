#pragma once

// The class of the window's status bar in its layout, "ZelvaneStatusBar": a GtkFixed that asks for
// no width of its own. The program sets its panels' widths from the bar's width on every resize,
// and a GtkFixed asks for the width its children span: the bar would widen the window on every
// layout and never let it be made narrower again. Its panels are clipped at its right edge, as a
// status bar's are. Registered before the layout is read.
void RegisterStatusBarWidget();
