// The design of TForm1, kept as data in Unit1Design.cpp.
#pragma once

class TForm1;

// Creates every component of the design in creation order, sets it up and binds its events.
void LoadDesign(TForm1& form);
